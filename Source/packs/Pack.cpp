/*
 * Turns a pack folder's manifest.json into a Pack and answers smaller questions about the same
 * manifest. readPack hands the Favourites folder to favouritesPack; otherwise readPackManifest
 * loads and checks the JSON, and helpers fill in sources, requested counts and sounds from it.
 * Sounds come last because they copy the folder and name already stored in the Pack.
 * shownSampleFile decides which samples count, both for the loaded sounds and for
 * shownSampleCount, so the two agree on one manifest. refreshPack decides when a page's copy has
 * to be read again.
 */
#include "packs/Pack.h"

#include "packs/Favourites.h"
#include "packs/PackPaths.h"
#include "packs/SafeJson.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace vd
{
namespace
{
    const juce::StringArray& stemNames()
    {
        static const juce::StringArray names { "drums", "bass", "other", "vocals" };
        return names;
    }

    // Accepts two manifest shapes. A "sources" array is used whenever there is one, even an empty
    // one; only without it do the "path" strings of "tracks" stand in, each as a whole track with
    // an empty stem.
    juce::Array<std::pair<juce::String, juce::String>> readSources (const juce::var& manifest)
    {
        juce::Array<std::pair<juce::String, juce::String>> sources;
        const auto& sourceList = manifest["sources"];

        if (! sourceList.isArray())
        {
            if (const auto* tracks = manifest["tracks"].getArray())
                for (const auto& track : *tracks)
                    if (track["path"].isString())
                        sources.add ({ track["path"].toString(), {} });

            return sources;
        }

        for (const auto& entry : *sourceList.getArray())
        {
            // An entry with a "stems" object gives one pair per known stem name, and its own
            // "path" is then ignored, even if no stem qualifies.
            if (auto* stems = entry["stems"].getDynamicObject())
            {
                for (const auto& stem : stems->getProperties())
                    if (stemNames().contains (stem.name.toString()) && stem.value.isString())
                        sources.add ({ stem.value.toString(), stem.name.toString() });
            }
            else if (entry["path"].isString())
            {
                // "original" is preferred over "path", but an entry without a string "path" is
                // dropped even if it has an "original".
                const auto& original = entry["original"];
                sources.add ({ (original.isString() ? original : entry["path"]).toString(), {} });
            }
        }

        return sources;
    }

    juce::NamedValueSet readRequested (const juce::var& manifest)
    {
        juce::NamedValueSet requested;

        // Values that are not numbers are skipped, not stored as 0. The limit is applied to the
        // double before the cast, so 1e12 becomes 64 instead of overflowing an int; -3 becomes 0
        // and 2.9 becomes 2.
        if (auto* counts = manifest["requested"].getDynamicObject())
            for (const auto& count : counts->getProperties())
                if (count.value.isInt() || count.value.isInt64() || count.value.isDouble())
                    requested.set (count.name, (int) juce::jlimit (0.0, 64.0, (double) count.value));

        return requested;
    }

    // Each decoded byte is reinterpreted as signed, so 0xff becomes -1. Text that does not decode
    // gives an empty waveform, and the sound itself is still kept.
    std::vector<std::int8_t> readWaveform (const juce::var& text)
    {
        const auto bytes = decodeBase64 (text.toString());
        return { bytes.begin(), bytes.end() };
    }

    // Keeps manifest order and drops refused entries. The pack's folder and name must be set
    // before the call, since both are copied into each sound.
    std::vector<Sound> readSounds (const juce::var& manifest, const Pack& pack)
    {
        std::vector<Sound> sounds;
        const auto* samples = manifest["samples"].getArray();

        if (samples == nullptr)
            return sounds;

        for (const auto& sample : *samples)
        {
            auto file = shownSampleFile (pack.folder, sample);

            if (! file)
                continue;

            Sound sound;
            sound.id = sample["id"].toString();
            sound.category = sample["category"].toString();
            sound.section = sample["section"].toString();
            sound.kind = sample["kind"].toString();
            sound.subkind = sample["subkind"].toString();
            sound.source = sample["source"].toString();
            sound.key = sample["key"].toString();
            sound.note = sample["note"].toString();
            sound.chord = sample["chord"].toString();
            sound.file = std::move (*file);
            sound.lengthMs = intFromVar (sample["length_ms"]);
            sound.bars = intFromVar (sample["bars"]);
            sound.bpm = (double) sample["bpm"];
            sound.waveform = readWaveform (sample["waveform"]);
            sound.packFolder = pack.folder;
            sound.packName = pack.name;
            sounds.push_back (std::move (sound));
        }

        return sounds;
    }

    /** 0..63 for a base64 letter, 64 for the pad, -1 for anything else. */
    int base64Value (juce::juce_wchar c)
    {
        if (c >= 'A' && c <= 'Z') return (int) (c - 'A');
        if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 26;
        if (c >= '0' && c <= '9') return (int) (c - '0') + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        if (c == '=') return 64;
        return -1;
    }
}

// A missing "file" reads as an empty name, which fileInsidePack refuses. Existence is not
// required: a file absent from the disk still counts as shown while its path stays inside the
// pack.
std::optional<juce::File> shownSampleFile (const juce::File& packFolder, const juce::var& sample)
{
    return fileInsidePack (packFolder, sample["file"].toString());
}

int shownSampleCount (const juce::var& manifest, const juce::File& packFolder)
{
    const auto* samples = manifest["samples"].getArray();

    if (samples == nullptr)
        return 0;

    return (int) std::count_if (samples->begin(), samples->end(),
                                [&] (const juce::var& sample) { return shownSampleFile (packFolder, sample).has_value(); });
}

juce::var readPackManifest (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return {};

    const auto text = readTextFile (folder.getChildFile ("manifest.json"), maxManifestBytes);

    if (! text)
        return {};

    auto manifest = parseJsonSafely (*text);

    // Both failures end in a void var, which is what callers test for with isVoid().
    if (! manifest.isObject() || manifest["format"].toString() != "vendaro-pack")
        return {};

    return manifest;
}

std::unique_ptr<Pack> readPack (const juce::File& folder)
{
    if (isFavouritesFolder (folder))
        return favouritesPack();

    const auto manifest = readPackManifest (folder);

    if (manifest.isVoid())
        return nullptr;

    auto pack = std::make_unique<Pack>();
    // The name comes from the folder, not from the manifest, so a folder renamed on disk shows its
    // new name.
    pack->name = folder.getFileName();
    pack->id = manifest["id"].toString();
    pack->created = manifest["created"].toString();
    pack->folder = folder;

    // A JSON null reads as 0, an absent key as 4: both are a void var once parsed.
    if (manifest.hasProperty ("bars"))
        pack->bars = intFromVar (manifest["bars"]);

    if (const auto* tracks = manifest["tracks"].getArray())
        for (const auto& track : *tracks)
            pack->tracks.add (track["file"].toString());

    pack->sources = readSources (manifest);
    pack->requested = readRequested (manifest);
    // Anything but exactly "best", a missing value included, counts as "fast".
    pack->quality = manifest["quality"].toString() == "best" ? "best" : "fast";
    pack->sounds = readSounds (manifest, *pack);
    return pack;
}

bool refreshPack (std::unique_ptr<Pack>& pack, const juce::File& folder)
{
    const auto isFavourites = folder != juce::File() && isFavouritesFolder (folder);

    // The Favourites are accepted even when their folder is not on the disk.
    if (folder.isDirectory() || isFavourites)
    {
        // Only the path is compared: a manifest edited in place does not cause another read. A
        // null pack falls through and is read.
        if (pack != nullptr && samePath (pack->folder, folder) && ! isFavourites)
            return false;

        pack = readPack (folder);
        return true;
    }

    pack.reset();
    return true;
}

// Every four characters carry 24 bits, giving three bytes, or fewer where "=" pads. "TWFu" has the
// values 19, 22, 5, 46 and gives 77, 97, 110; "TQ==" gives the single byte 77.
std::vector<std::uint8_t> decodeBase64 (const juce::String& text)
{
    const auto length = text.length();

    if (length == 0 || length % 4 != 0)
        return {};

    std::vector<std::uint8_t> bytes;
    bytes.reserve ((size_t) (length / 4 * 3));
    // Walking a pointer avoids searching from the start of the UTF-8 text for every character, and
    // it steps by whole characters, just as length() counts them.
    auto c = text.getCharPointer();

    for (int group = 0; group < length / 4; ++group)
    {
        int v[4];

        for (auto& value : v)
            value = base64Value (c.getAndAdvance());

        // The first byte needs bits from both of the first two characters, so neither may be a
        // pad.
        const auto padInFront = v[0] == 64 || v[1] == 64;

        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || padInFront)
            return {};

        bytes.push_back ((std::uint8_t) (((v[0] << 2) | (v[1] >> 4)) & 0xff));

        // The mask removes the high bits that already went into the byte before: for "TWFu", (22
        // << 4) | (5 >> 2) is 353, and 353 & 0xff is 97.
        if (v[2] != 64)
            bytes.push_back ((std::uint8_t) (((v[1] << 4) | (v[2] >> 2)) & 0xff));

        if (v[2] != 64 && v[3] != 64)
            bytes.push_back ((std::uint8_t) (((v[2] << 6) | v[3]) & 0xff));
    }

    return bytes;
}
}
