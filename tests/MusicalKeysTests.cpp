/*
 * Checks, by tables of cases, how a sound's text fields become the label shown for it, its root
 * note as a MIDI number, and a pitch class from 0 to 11. The first test builds sounds through one
 * helper and puts them through both label and root lookup. The second feeds bare text to the pitch
 * class parser and expects -1 where no note is found.
 */
#include "packs/MusicalKeys.h"

#include <gtest/gtest.h>

namespace
{
// All five arguments are plain strings, so a swapped pair still compiles; the order is category,
// section, note, chord, key.
vd::Sound soundWith (const char* category, const char* section, const char* note, const char* chord, const char* key)
{
    vd::Sound sound;
    sound.category = category;
    sound.section = section;
    sound.note = note;
    sound.chord = chord;
    sound.key = key;
    return sound;
}

TEST (MusicalKeys, GiveEachSoundItsLabelAndRootNote)
{
    // Notes count as (octave + 1) * 12 + pitch class: A4 gives 5 * 12 + 9 = 69, and A9 would give
    // 129 but is held at 127. Chords start from 48, so F#m7 gives 54; loop keys start from 60, so
    // A gives 69. Text without a readable root falls back to 60.
    const struct { vd::Sound sound; const char* label; int root; } cases[] = {
        { soundWith ("bass", "oneshot", "A4", "", ""), "A4", 69 },
        { soundWith ("bass", "oneshot", "C4", "", ""), "C4", 60 },
        { soundWith ("bass", "oneshot", "D#5", "", ""), "D#5", 75 },
        { soundWith ("bass", "oneshot", "C-1", "", ""), "C-1", 0 },
        { soundWith ("bass", "oneshot", "G9", "", ""), "G9", 127 },
        { soundWith ("bass", "oneshot", "A9", "", ""), "A9", 127 },
        { soundWith ("bass", "oneshot", "C", "", ""), "C", 12 },
        { soundWith ("bass", "oneshot", "Db4", "", ""), "Db4", 61 },
        { soundWith ("bass", "oneshot", "Cb4", "", ""), "Cb4", 59 },
        { soundWith ("bass", "oneshot", "A99999999999", "", ""), "A99999999999", 127 },
        { soundWith ("bass", "oneshot", "C-99999999999", "", ""), "C-99999999999", 0 },
        { soundWith ("bass", "oneshot", "x1", "F#m7", ""), "x1", 54 },
        { soundWith ("chord", "oneshot", "", "C", ""), "C", 48 },
        { soundWith ("chord", "oneshot", "", "Am", ""), "Am", 57 },
        { soundWith ("chord", "oneshot", "", "F#m7", ""), "F#m7", 54 },
        { soundWith ("chord", "oneshot", "", "Gmaj7", ""), "Gmaj7", 55 },
        { soundWith ("chord", "oneshot", "", "Bbm", ""), "Bbm", 58 },
        { soundWith ("chord", "oneshot", "", "Dsus4", ""), "Dsus4", 50 },
        { soundWith ("chord", "oneshot", "", "E7", ""), "E7", 52 },
        { soundWith ("chord", "oneshot", "", "cm", ""), "cm", 60 },
        { soundWith ("bass_loop", "loop", "", "", "A"), "A", 69 },
        { soundWith ("chord_loop", "loop", "", "", "F# minor"), "F# minor", 66 },
        { soundWith ("perc_loop", "loop", "", "", "D"), "D", 60 },
        { soundWith ("drum_loop", "loop", "", "", "D"), "", 60 },
        { soundWith ("top_loop", "loop", "", "", "E"), "", 60 },
        { soundWith ("bass", "oneshot", "", "", "A"), "", 60 },
        { soundWith ("kick", "oneshot", "", "", ""), "", 60 },
    };

    for (const auto& [sound, label, root] : cases)
    {
        SCOPED_TRACE ((sound.note + "|" + sound.chord + "|" + sound.key + "|" + sound.category).toStdString());
        EXPECT_EQ (vd::keyLabel (sound), label);
        EXPECT_EQ (vd::rootNoteOf (sound), root);
    }
}

TEST (MusicalKeys, ReadThePitchClassFromTheStartOfTheText)
{
    // Capitals alone count as note letters. A sharp is added but a flat is not, so Db gives 2, the
    // number of D.
    const std::pair<const char*, int> cases[] = {
        { "C", 0 }, { "C#", 1 }, { "E", 4 }, { "F#m7", 6 }, { "B", 11 }, { "A#4", 10 },
        { "Db", 2 }, { "c", -1 }, { "", -1 }, { "#", -1 }, { "H", -1 }, { "x1", -1 },
    };

    for (const auto& [text, pitchClass] : cases)
        EXPECT_EQ (vd::pitchClassOf (text), pitchClass) << text;
}
}
