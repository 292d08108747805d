#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace vd
{
/** One job source: a whole track, or the stem files of one song. */
struct SourceGroup
{
    juce::String name;
    /** The file of a whole track; empty for a stem group. */
    juce::String path;
    /** Stem id -> file, in the order added. */
    juce::StringPairArray stems;
    /** Positions in the track list of this source's entries. */
    juce::Array<int> trackIndices;
};

/** A track list entry: file path and kind (empty for a whole track, else a stem id). */
using TrackEntry = std::pair<juce::String, juce::String>;
using TrackEntries = juce::Array<TrackEntry>;

/** The stem ids, a whole track first: "", "drums", "bass", "other", "vocals". */
const juce::StringArray& stemNames();

/** The words of a text in lower case: runs of letters and digits, whatever the process locale. */
juce::StringArray splitWords (const juce::String& text);

bool isNoiseWord (const juce::String& word);

/** The stem id that a word names, or empty. */
juce::String stemOfWord (const juce::String& word);

/** The position of the word naming the stem (the last word apart from trailing noise words), or -1. */
int stemWordIndex (const juce::StringArray& words);

/** The key shared by the stem files of one song. */
juce::String songKey (const juce::String& path);

/** The song name shown for a stem group. */
juce::String groupDisplayName (const juce::String& path);

/** The kind of a file the user adds, given every path added in the same action. */
juce::String guessTrackKind (const juce::String& path, const juce::StringArray& addedFiles);

juce::Array<SourceGroup> groupSources (const TrackEntries& tracks);

/** The entries in group order. */
TrackEntries flattenGroups (const TrackEntries& tracks);

/** The job request's "sources" array. */
juce::var sourcesJson (const juce::Array<SourceGroup>& groups);

juce::String stemLabel (const juce::String& stem);
juce::uint32 stemColour (const juce::String& stem);
}
