#pragma once

#include <juce_core/juce_core.h>

/** The sound loaded in the sampler as the exports need it. */
struct SamplerSoundInfo
{
    juce::File file;        // the whole sound file; the region comes from the settings
    juce::String name;      // the name the SAMPLER page shows
    int rootNote = 60;      // MIDI note
    double bpm = 0.0;       // 0 when unknown
    int beats = 0;          // length in beats, 0 when unknown
};
