#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vd
{
/** One sound of a pack, copied freely into pages, pads, the sampler and exports. */
struct Sound
{
    juce::String id;
    juce::String category;
    juce::String section;
    juce::String kind;
    juce::String subkind;
    juce::String source;
    juce::String key;
    juce::String note;
    juce::String chord;
    juce::File file;
    int lengthMs = 0;
    int bars = 0;
    double bpm = 0.0;
    /** (minimum, maximum) pairs in time order. */
    std::vector<std::int8_t> waveform;
    juce::File packFolder;
    juce::String packName;
};

/** One pack as read from its folder. */
struct Pack
{
    juce::String name;
    juce::String id;
    juce::String created;
    juce::File folder;
    int bars = 4;
    juce::StringArray tracks;
    std::vector<Sound> sounds;
    /** (path, stem) pairs; the stem is empty for a whole track. */
    juce::Array<std::pair<juce::String, juce::String>> sources;
    /** Category id to the count asked for, 0..64. */
    juce::NamedValueSet requested;
    juce::String quality { "fast" };
    bool isFavourites = false;
};

/** The largest manifest.json that is read. */
constexpr juce::int64 maxManifestBytes = 67108864;

/** The file of one entry of a manifest's "samples", or nothing when the pack does not show
    the entry because its file name leaves the pack folder. */
std::optional<juce::File> shownSampleFile (const juce::File& packFolder, const juce::var& sample);

/** How many entries of the manifest's "samples" the pack in the folder shows. */
int shownSampleCount (const juce::var& manifest, const juce::File& packFolder);

/** The folder's manifest when it is a valid pack manifest, else a void var. */
juce::var readPackManifest (const juce::File& folder);

/** The pack in the folder (the Favourites pseudo-pack for the favourites folder), or null. */
std::unique_ptr<Pack> readPack (const juce::File& folder);

/** Brings a page's copy of the pack in the folder up to date: read again when it is of
    another folder or is the Favourites (which change behind the page), null when the folder
    is gone. True when the pack was read again or dropped. */
bool refreshPack (std::unique_ptr<Pack>& pack, const juce::File& folder);

/** Strict standard base64; any fault gives an empty result. */
std::vector<std::uint8_t> decodeBase64 (const juce::String& text);
}
