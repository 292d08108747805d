/*
 * Checks how added audio files become the "sources" of a job: a stem kind is guessed from each
 * file name, files of one song are gathered into groups, and the groups are written as JSON. One
 * table drives that whole path, feeding the kinds guessed in the first step into the grouping. The
 * later tests take up the parts alone: the flattened order, the splitting into words, the song
 * keys, and the labels and colours.
 */
#include "engine/JobSources.h"

#include <gtest/gtest.h>

namespace
{
// Prints on one line, so the layout of the expected text doesn't count. Properties are printed in
// the order they were added, so a change in the order of keys or stems does make a comparison
// fail.
juce::String normalisedJson (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

// One list of added files with the results expected from it. kinds must have an entry for each
// file, as the test indexes it by file number without a check; an empty kind marks a whole track.
// groupNames has one entry for each group, in order of first appearance.
struct SourcesCase
{
    const char* title;
    std::vector<const char*> files;
    std::vector<const char*> kinds;
    std::vector<const char*> groupNames;
    const char* sources;
};

// A group of one is named after its file, extension included. A group of several takes the first
// file's name without the stem word, so "Song V2 Drums Take3.wav" gives "Song V2 Take3". In the
// numbered case all five files share a key: "Song 1 Bass" goes to the first group that has no
// bass, "Song 2 Bass" to the second, and "Song 3 Drums" finds drums in both and starts a third.
const SourcesCase sourcesCases[] = {
    { "two stems of one song",
      { "/m/Song - Drums.wav", "/m/Song - Bass.wav" }, { "drums", "bass" }, { "Song" },
      R"([{"name": "Song", "stems": {"drums": "/m/Song - Drums.wav", "bass": "/m/Song - Bass.wav"}}])" },
    { "a stem word without a companion is a whole track",
      { "/m/Song Drums.wav" }, { "" }, { "Song Drums.wav" },
      R"([{"path": "/m/Song Drums.wav"}])" },
    { "a name that is only a stem word",
      { "/m/Drums.wav" }, { "drums" }, { "Drums.wav" },
      R"([{"name": "Drums.wav", "stems": {"drums": "/m/Drums.wav"}}])" },
    { "a stem in brackets, alone",
      { "/m/My Song (Vocals).wav" }, { "vocals" }, { "My Song (Vocals).wav" },
      R"([{"name": "My Song (Vocals).wav", "stems": {"vocals": "/m/My Song (Vocals).wav"}}])" },
    { "stems in brackets group by song",
      { "/m/My Song (Vocals).wav", "/m/My Song [Drums].wav" }, { "vocals", "drums" }, { "My Song" },
      R"([{"name": "My Song", "stems": {"vocals": "/m/My Song (Vocals).wav", "drums": "/m/My Song [Drums].wav"}}])" },
    { "a word with digits is noise",
      { "/m/Beat 120bpm.wav", "/m/Song V2 Drums Take3.wav", "/m/Song Bass.wav" }, { "", "drums", "bass" },
      { "Beat 120bpm.wav", "Song V2 Take3" },
      R"([{"path": "/m/Beat 120bpm.wav"}, {"name": "Song V2 Take3", "stems": {"drums": "/m/Song V2 Drums Take3.wav", "bass": "/m/Song Bass.wav"}}])" },
    { "stems named only by stem and noise words group by folder",
      { "/x/Tape/Drums 01.wav", "/x/Tape/Bass 01.wav" }, { "drums", "bass" }, { "Tape" },
      R"([{"name": "Tape", "stems": {"drums": "/x/Tape/Drums 01.wav", "bass": "/x/Tape/Bass 01.wav"}}])" },
    { "a second stem of the same kind starts its own group",
      { "/a/Song Drums.wav", "/b/Song Drums.wav", "/a/Song Bass.wav" }, { "drums", "drums", "bass" },
      { "Song", "Song Drums.wav" },
      R"([{"name": "Song", "stems": {"drums": "/a/Song Drums.wav", "bass": "/a/Song Bass.wav"}}, {"name": "Song Drums.wav", "stems": {"drums": "/b/Song Drums.wav"}}])" },
    { "stems of numbered songs, which share one key, fill their groups in turn",
      { "/m/Song 1 Drums.wav", "/m/Song 2 Drums.wav", "/m/Song 1 Bass.wav", "/m/Song 2 Bass.wav", "/m/Song 3 Drums.wav" },
      { "drums", "drums", "bass", "bass", "drums" }, { "Song 1", "Song 2", "Song 3 Drums.wav" },
      R"([{"name": "Song 1", "stems": {"drums": "/m/Song 1 Drums.wav", "bass": "/m/Song 1 Bass.wav"}}, )"
      R"({"name": "Song 2", "stems": {"drums": "/m/Song 2 Drums.wav", "bass": "/m/Song 2 Bass.wav"}}, )"
      R"({"name": "Song 3 Drums.wav", "stems": {"drums": "/m/Song 3 Drums.wav"}}])" },
    { "folders named after stems do not make stems",
      { "/m/vocals/Take Me Home.wav", "/m/Drums/Song.wav", "/m/Bass/Song.wav" }, { "", "", "" },
      { "Take Me Home.wav", "Song.wav", "Song.wav" },
      R"([{"path": "/m/vocals/Take Me Home.wav"}, {"path": "/m/Drums/Song.wav"}, {"path": "/m/Bass/Song.wav"}])" },
    { "non-ASCII names, whatever the process locale",
      { "/m/ÉTÉ Café - Drums.wav", "/m/été café - Bass.wav", "/m/東京 - Vocals.wav", "/m/東京 - Synth.wav" },
      { "drums", "bass", "vocals", "other" }, { "ÉTÉ Café", "東京" },
      R"([{"name": "ÉTÉ Café", "stems": {"drums": "/m/ÉTÉ Café - Drums.wav", "bass": "/m/été café - Bass.wav"}}, {"name": "東京", "stems": {"vocals": "/m/東京 - Vocals.wav", "other": "/m/東京 - Synth.wav"}}])" },
    { "whole tracks only",
      { "/m/One.wav", "/m/Two.mp3" }, { "", "" }, { "One.wav", "Two.mp3" },
      R"([{"path": "/m/One.wav"}, {"path": "/m/Two.mp3"}])" },
    { "no tracks", {}, {}, {}, "[]" },
};

TEST (JobSources, KindsGroupsNamesAndSourcesOfAddedFiles)
{
    for (const auto& c : sourcesCases)
    {
        SCOPED_TRACE (c.title);
        // The full list is built before any guess, because a guess depends on the other files:
        // "Song Drums.wav" is a stem beside "Song Bass.wav" but a whole track when alone.
        juce::StringArray added;

        for (const auto* file : c.files)
            added.add (juce::String::fromUTF8 (file));

        vd::TrackEntries tracks;

        for (int i = 0; i < added.size(); ++i)
        {
            const auto kind = vd::guessTrackKind (added[i], added);
            EXPECT_EQ (kind, juce::String (c.kinds[(size_t) i])) << added[i];
            tracks.add ({ added[i], kind });
        }

        const auto groups = vd::groupSources (tracks);
        // An ASSERT, so that a wrong number of groups ends the test before the loop below reads
        // past the expected names.
        ASSERT_EQ ((size_t) groups.size(), c.groupNames.size());

        for (int g = 0; g < groups.size(); ++g)
            EXPECT_EQ (groups[g].name, juce::String::fromUTF8 (c.groupNames[(size_t) g]));

        EXPECT_EQ (normalisedJson (vd::sourcesJson (groups)), normalisedJson (juce::JSON::parse (juce::String::fromUTF8 (c.sources))));
    }
}

TEST (JobSources, FlattenListsEntriesGroupAfterGroup)
{
    vd::TrackEntries tracks;

    for (const auto& [path, kind] : { std::pair ("/a/Song Drums.wav", "drums"), std::pair ("/b/Song Drums.wav", "drums"),
                                      std::pair ("/m/Other.wav", ""), std::pair ("/a/Song Bass.wav", "bass") })
        tracks.add ({ path, kind });

    vd::TrackEntries expected;

    // Positions in tracks. The bass from "/a" was added last (3) but joins the first group, right
    // behind its drums (0). The drums from "/b" (1) clash with that group and stand alone,
    // followed by the whole track (2).
    for (const auto position : { 0, 3, 1, 2 })
        expected.add (tracks[position]);

    EXPECT_TRUE (vd::flattenGroups (tracks) == expected);
}

TEST (JobSources, WordsStemWordsAndSongKeys)
{
    // Spaces, underscores, hyphens and brackets all separate words, and lower-casing covers
    // letters outside ASCII. Text made of separators alone gives no words.
    EXPECT_EQ (vd::splitWords (juce::String::fromUTF8 ("Ärger_im-Büro (Vox) 2")).joinIntoString ("|"), juce::String::fromUTF8 ("ärger|im|büro|vox|2"));
    EXPECT_TRUE (vd::splitWords (" -- ").isEmpty());

    // The two results turn on what follows the stem word: after "drums" come just "loop" and
    // "120", which are noise, whereas in "drums song" a real word follows and no stem is found.
    EXPECT_EQ (vd::stemWordIndex ({ "song", "drums", "loop", "120" }), 1);
    EXPECT_EQ (vd::stemWordIndex ({ "drums", "song" }), -1);
    // Callers have to pass words in lower case, as splitWords returns them.
    EXPECT_EQ (vd::stemOfWord ("Drums"), juce::String()) << "stem words are compared exactly";

    EXPECT_EQ (vd::songKey ("/m/Song - Drums Loop.wav"), "song");
    // With the stem word and the number gone nothing is left of the name, so the folder becomes
    // the key. The "folder:" prefix keeps it apart from a song that is called the same.
    EXPECT_EQ (vd::songKey ("/M/Tape/Vocals 03.wav"), "folder:/m/tape");
    EXPECT_EQ (vd::songKey ("/m/.hidden"), "hidden") << "a name whose only dot comes first is taken whole";
}

TEST (JobSources, StemLabelsAndColours)
{
    // The label isn't the kind in capitals: "other" is shown as "MUSIC", and the empty kind of a
    // whole track as "SEPARATE".
    EXPECT_EQ (vd::stemLabel ("other"), "MUSIC");
    EXPECT_EQ (vd::stemColour ("vocals"), 0xffff7ad9u);
    EXPECT_EQ (vd::stemLabel (""), "SEPARATE");
    EXPECT_EQ (vd::stemColour ("Drums"), 0x8cf2ede6u);
    EXPECT_EQ (vd::stemNames().size(), 5);
}
}
