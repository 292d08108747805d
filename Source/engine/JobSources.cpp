/*
 * Turns a flat list of file paths and kinds into job sources, working from the words in the file
 * names. A name is cut into lower-case words, and from these come the stem it names and a song key
 * that files of the same song share. guessTrackKind proposes a kind for a newly added file;
 * groupSources then gathers entries with a stem kind and equal keys, while other entries stand
 * alone. flattenGroups and sourcesJson build on those groups, the first as a reordered list, the
 * second as JSON. The word tables are built on first use and not changed afterwards.
 */
#include "engine/JobSources.h"

#include <cwctype>
#include <locale.h>
#include <map>
#include <vector>

namespace vd
{
namespace
{
    /** A fixed locale, so that letters and case do not depend on the host's locale. */
    locale_t wordLocale()
    {
        // Made once and kept for the life of the process. The plain "C" locale stands in where the
        // system has no C.UTF-8.
        static const locale_t locale = [] {
            auto made = ::newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0);
            return made != (locale_t) 0 ? made : ::newlocale (LC_CTYPE_MASK, "C", (locale_t) 0);
        }();
        return locale;
    }

    juce::String lowerText (const juce::String& text)
    {
        juce::String result;
        result.preallocateBytes (text.getNumBytesAsUTF8());

        // One character gives exactly one character, so a position found in the lowered text is
        // also valid in the original. groupDisplayName relies on this.
        for (auto c : text)
            result += (juce::juce_wchar) ::towlower_l ((wint_t) c, wordLocale());

        return result;
    }

    bool isWordCharacter (juce::juce_wchar c)
    {
        return ::iswalnum_l ((wint_t) c, wordLocale()) != 0;
    }

    juce::String fileName (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    juce::String parentPath (const juce::String& path)
    {
        return path.upToLastOccurrenceOf ("/", false, false);
    }

    juce::String baseName (const juce::String& path)
    {
        const auto name = fileName (path);
        const auto dot = name.lastIndexOfChar ('.');
        // A dot in first place doesn't start an extension: ".wav" stays whole, while
        // "Song.final.wav" gives "Song.final".
        return dot > 0 ? name.substring (0, dot) : name;
    }

    int countNonNoise (const juce::StringArray& words)
    {
        int count = 0;

        for (const auto& word : words)
            if (! isNoiseWord (word))
                ++count;

        return count;
    }

    juce::String firstNonNoise (const juce::StringArray& words)
    {
        for (const auto& word : words)
            if (! isNoiseWord (word))
                return word;

        return {};
    }

    juce::String firstStemOf (const juce::StringArray& words)
    {
        for (const auto& word : words)
            if (const auto stem = stemOfWord (word); stem.isNotEmpty())
                return stem;

        return {};
    }

    /** The stem named inside the last "(...)" or "[...]" of a name, "(" tested first. */
    juce::String stemInBrackets (const juce::String& name)
    {
        const std::pair<const char*, const char*> brackets[] = { { "(", ")" }, { "[", "]" } };

        for (const auto& [open, close] : brackets)
        {
            const auto at = name.lastIndexOf (open);

            if (at < 0)
                continue;

            // Without a closing bracket the rest of the name counts as inside, so "Song (drums"
            // still names a stem.
            const auto inside = name.substring (at + 1).upToFirstOccurrenceOf (close, false, false);

            if (const auto stem = firstStemOf (splitWords (inside)); stem.isNotEmpty())
                return stem;
        }

        return {};
    }

    juce::String trimEdgePunctuation (juce::String text)
    {
        // Opening brackets are cut only at the end and closing ones only at the front, so a
        // complete pair as in "Song (Live)" survives.
        while (text.isNotEmpty() && juce::String ("-_([.,").containsChar (text.getLastCharacter()))
            text = text.dropLastCharacters (1).trimEnd();

        while (text.isNotEmpty() && juce::String ("-_)].,").containsChar (text[0]))
            text = text.substring (1).trimStart();

        return text;
    }

    bool hasStemWord (const juce::String& path)
    {
        return stemWordIndex (splitWords (baseName (path))) >= 0;
    }

    struct StemTable
    {
        const char* stem;
        juce::StringArray words;
    };

    const std::vector<StemTable>& stemTable()
    {
        // The words must be in lower case, since they are compared exactly with what splitWords
        // returns.
        static const std::vector<StemTable> table {
            { "drums", { "drum", "drums", "perc", "percussion" } },
            { "bass", { "bass", "bassline", "basses" } },
            { "other", { "other", "others", "music", "melody", "melodies", "chords", "keys", "synth", "synths" } },
            { "vocals", { "vocal", "vocals", "vox", "voc", "vocs", "voice", "acapella", "acappella", "accapella" } },
        };
        return table;
    }
}

const juce::StringArray& stemNames()
{
    static const juce::StringArray names { "", "drums", "bass", "other", "vocals" };
    return names;
}

juce::StringArray splitWords (const juce::String& text)
{
    juce::StringArray words;
    juce::String current;

    for (auto c : lowerText (text))
    {
        if (isWordCharacter (c))
        {
            current += c;
            continue;
        }

        if (current.isNotEmpty())
            words.add (current);

        current.clear();
    }

    // A word that reaches the end of the text has no separator after it, so it is added here.
    if (current.isNotEmpty())
        words.add (current);

    return words;
}

bool isNoiseWord (const juce::String& word)
{
    static const juce::StringArray noise { "loop", "loops", "stem", "stems", "bpm", "only", "track", "mix" };
    // One digit anywhere makes a word noise: "120", "v2" and "120bpm" all count.
    return word.containsAnyOf ("0123456789") || noise.indexOf (word) >= 0;
}

juce::String stemOfWord (const juce::String& word)
{
    for (const auto& entry : stemTable())
        if (entry.words.indexOf (word) >= 0)
            return entry.stem;

    return {};
}

int stemWordIndex (const juce::StringArray& words)
{
    // Walks back from the end over noise words only. In "my song drums loop 120" it passes "120"
    // and "loop" and returns 2; in "drums of war" the word "war" ends the search with -1.
    for (int i = words.size(); --i >= 0;)
    {
        if (stemOfWord (words[i]).isNotEmpty())
            return i;

        if (! isNoiseWord (words[i]))
            return -1;
    }

    return -1;
}

juce::String songKey (const juce::String& path)
{
    auto words = splitWords (baseName (path));

    // Only the one word naming the stem goes, so "Bass House Drums 120" gives the key "bass house"
    // and the earlier "bass" stays part of the song.
    if (const auto stemAt = stemWordIndex (words); stemAt >= 0)
        words.remove (stemAt);

    juce::StringArray kept;

    for (const auto& word : words)
        if (! isNoiseWord (word))
            kept.add (word);

    if (! kept.isEmpty())
        return kept.joinIntoString (" ");

    // A name with nothing but stem and noise words, such as "drums.wav", is keyed by its folder.
    // The colon keeps such a key apart from the others, as splitWords leaves no punctuation in a
    // word.
    return "folder:" + lowerText (parentPath (path));
}

juce::String groupDisplayName (const juce::String& path)
{
    const auto name = baseName (path);
    const auto words = splitWords (name);
    const auto stemAt = stemWordIndex (words);

    if (stemAt < 0)
        return name;

    const auto& stemWord = words[stemAt];
    // The search runs on the lowered name, but the cuts are made in the original, which keeps its
    // capitals. "Night Drive (Drums)" splits into "Night Drive (" and ")"; the bracket after the
    // stem is dropped here and the one before it by trimEdgePunctuation, leaving "Night Drive".
    const auto at = lowerText (name).lastIndexOf (stemWord);
    const auto before = name.substring (0, at).trimEnd();
    auto after = name.substring (at + stemWord.length()).trimStart();

    if (after.startsWithChar (')') || after.startsWithChar (']'))
        after = after.substring (1);

    const auto joined = trimEdgePunctuation ((before + " " + after).trim());

    // When the key comes from the folder, the shown name does too: "/music/Song A/drums.wav" is
    // shown as "Song A".
    if (splitWords (joined).isEmpty() || songKey (path).startsWith ("folder:"))
        return fileName (parentPath (path));

    return joined;
}

juce::String guessTrackKind (const juce::String& path, const juce::StringArray& addedFiles)
{
    const auto name = baseName (path);
    const auto words = splitWords (name);

    // A name whose single meaningful word is a stem needs no further evidence: "Drums 120" is
    // taken as drums. A stem in brackets, tested next, is enough as well.
    if (countNonNoise (words) == 1)
        if (const auto stem = stemOfWord (firstNonNoise (words)); stem.isNotEmpty())
            return stem;

    if (const auto stem = stemInBrackets (name); stem.isNotEmpty())
        return stem;

    const auto stemAt = stemWordIndex (words);

    if (stemAt < 0)
        return {};

    const auto key = songKey (path);

    // A bare stem word at the end may belong to a title, as in "Heavy Bass". It counts only if a
    // different file added with it has a stem word and the same key, for example "Heavy Drums";
    // otherwise the file stays a whole track.
    for (const auto& other : addedFiles)
        if (! other.equalsIgnoreCase (path) && hasStemWord (other) && songKey (other) == key)
            return stemOfWord (words[stemAt]);

    return {};
}

juce::Array<SourceGroup> groupSources (const TrackEntries& tracks)
{
    juce::Array<SourceGroup> groups;
    // The stem groups of each song key in list order, and for each stem the first of them that
    // may still lack it: groups only gain stems, so that position only moves on, and a long
    // list of one key's songs is grouped in one pass.
    struct SongGroups
    {
        // Indices rather than pointers, because the array of groups may move its elements as it
        // grows.
        std::vector<int> groups;
        std::map<juce::String, size_t> firstOpen;
    };
    std::map<juce::String, SongGroups> songs;

    for (int position = 0; position < tracks.size(); ++position)
    {
        const auto& [path, kind] = tracks.getReference (position);

        // stemNames() contains the empty kind, so that is tested separately. An unknown kind is
        // treated as a whole track.
        if (kind.isEmpty() || stemNames().indexOf (kind) < 0)
        {
            groups.add ({ fileName (path), path, {}, { position } });
            continue;
        }

        auto& song = songs[songKey (path)];
        auto& open = song.firstOpen[kind];

        // With two drums files and then a bass file of one key, the second drums file finds group
        // 0 taken and opens group 1, while the bass file starts at 0 and joins the first.
        while (open < song.groups.size() && groups.getReference (song.groups[open]).stems.containsKey (kind))
            ++open;

        if (open < song.groups.size())
        {
            auto& group = groups.getReference (song.groups[open]);
            group.stems.set (kind, path);
            group.trackIndices.add (position);
            continue;
        }

        SourceGroup group { groupDisplayName (path), {}, {}, { position } };
        group.stems.set (kind, path);
        // The size is read before the group is added, so it is the index the group is about to
        // get.
        song.groups.push_back (groups.size());
        groups.add (group);
    }

    // Waits until all entries are placed, since a group may gain stems up to the last one. A stem
    // left without partners is shown under its own file name.
    for (auto& group : groups)
        if (group.path.isEmpty() && group.stems.size() == 1)
            group.name = fileName (group.stems.getAllValues()[0]);

    return groups;
}

TrackEntries flattenGroups (const TrackEntries& tracks)
{
    TrackEntries ordered;

    // Each position is in exactly one group, so the result has the same entries in another order:
    // drums of A, whole track X, bass of A becomes drums of A, bass of A, X.
    for (const auto& group : groupSources (tracks))
        for (const auto position : group.trackIndices)
            ordered.add (juce::isPositiveAndBelow (position, tracks.size()) ? tracks[position] : TrackEntry {});

    return ordered;
}

juce::var sourcesJson (const juce::Array<SourceGroup>& groups)
{
    juce::Array<juce::var> sources;

    for (const auto& group : groups)
    {
        auto source = std::make_unique<juce::DynamicObject>();

        // A source has either "path" or "name" with "stems", and the path decides which. Each
        // released object is owned by the var that receives it.
        if (group.path.isNotEmpty())
        {
            source->setProperty ("path", group.path);
        }
        else
        {
            auto stems = std::make_unique<juce::DynamicObject>();

            for (int i = 0; i < group.stems.size(); ++i)
                stems->setProperty (group.stems.getAllKeys()[i], group.stems.getAllValues()[i]);

            source->setProperty ("name", group.name);
            source->setProperty ("stems", stems.release());
        }

        sources.add (source.release());
    }

    return sources;
}

juce::String stemLabel (const juce::String& stem)
{
    if (stem == "drums")  return "DRUMS";
    if (stem == "bass")   return "BASS";
    if (stem == "other")  return "MUSIC";
    if (stem == "vocals") return "VOCALS";
    return "SEPARATE";
}

juce::uint32 stemColour (const juce::String& stem)
{
    if (stem == "drums")  return 0xffff5c75;
    if (stem == "bass")   return 0xff4ddbcc;
    if (stem == "other")  return 0xff6cb8ff;
    if (stem == "vocals") return 0xffff7ad9;
    // The empty kind and unknown ones end here, with an alpha of 8c where the stems have ff.
    return 0x8cf2ede6;
}
}
