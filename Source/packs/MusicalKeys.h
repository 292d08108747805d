#pragma once

#include "packs/Pack.h"

namespace vd
{
/** 0..11 for a text beginning with a pitch-class name ("C" to "B", sharps only, capitals),
    else -1. A second character other than "#" is ignored, so "Db" reads as D. */
int pitchClassOf (const juce::String& text);

/** 0..11 for a text beginning with a pitch-class name, a "#" after the letter raising it and a
    "b" lowering it, so that enharmonic names agree ("C#" and "Db" are 1, "Cb" is 11); -1 when
    the text begins with no capital letter A to G. */
int enharmonicPitchClassOf (const juce::String& text);

/** The key label the pack pages show and sort by: the note, else the chord, else the key
    of a pitched loop; possibly empty. */
juce::String keyLabel (const Sound& sound);

/** The MIDI root note 0..127 the sampler plays the sound at (C4 = 60); 60 when the sound
    carries no pitch. */
int rootNoteOf (const Sound& sound);
}
