#include "packs/MusicalKeys.h"

namespace vd
{
namespace
{
    const juce::StringArray& pitchClassNames()
    {
        static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return names;
    }

    bool isPitchedLoop (const Sound& sound, const juce::StringArray& unpitchedCategories)
    {
        return sound.section == "loop" && ! unpitchedCategories.contains (sound.category);
    }

    /** -1 when a flat sign "b" follows the pitch letter (as in "Db" or "Bbm7"), else 0. */
    int flatOffsetOf (const juce::String& text)
    {
        return text[1] == 'b' ? -1 : 0;
    }

    /** The octave after a note's pitch name: white space, an optional sign and decimal digits;
        0 when there are none. Large numbers are held at a size that cannot overflow. */
    int octaveOf (const juce::String& note)
    {
        auto rest = note.trimCharactersAtStart ("ABCDEFG#b").trimStart();
        auto negative = false;

        if (rest.startsWithChar ('-') || rest.startsWithChar ('+'))
        {
            negative = rest[0] == '-';
            rest = rest.substring (1);
        }

        int octave = 0;

        for (auto c = rest.getCharPointer(); c.isDigit() && octave < 1000; ++c)
            octave = octave * 10 + (int) (*c - '0');

        return negative ? -octave : octave;
    }
}

int pitchClassOf (const juce::String& text)
{
    const auto name = text.length() > 1 && text[1] == '#' ? text.substring (0, 2) : text.substring (0, 1);
    return name.isEmpty() ? -1 : pitchClassNames().indexOf (name);
}

int enharmonicPitchClassOf (const juce::String& text)
{
    constexpr int naturals[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    const auto letter = text[0];

    if (letter < 'A' || letter > 'G')
        return -1;

    const auto accidental = text[1] == '#' ? 1 : flatOffsetOf (text);
    return (naturals[letter - 'A'] + accidental + 12) % 12;
}

juce::String keyLabel (const Sound& sound)
{
    if (sound.note.isNotEmpty())
        return sound.note;

    if (sound.chord.isNotEmpty())
        return sound.chord;

    if (isPitchedLoop (sound, { "drum_loop", "top_loop" }))
        return sound.key;

    return {};
}

int rootNoteOf (const Sound& sound)
{
    if (const auto pitchClass = pitchClassOf (sound.note); pitchClass >= 0)
        return juce::jlimit (0, 127, pitchClass + flatOffsetOf (sound.note) + 12 * octaveOf (sound.note) + 12);

    if (enharmonicPitchClassOf (sound.chord) >= 0)
        return enharmonicPitchClassOf (sound.chord) + 48;

    if (enharmonicPitchClassOf (sound.key) >= 0 && isPitchedLoop (sound, { "drum_loop", "top_loop", "perc_loop" }))
        return enharmonicPitchClassOf (sound.key) + 60;

    return 60;
}
}
