#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The sound the BROWSE page auditions. */
struct PreviewSound
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::String file;
    bool loop = false;
    double beats = 0.0;
    double syncedHostBpm = 0.0;
    double loopBpm = 0.0;
};
