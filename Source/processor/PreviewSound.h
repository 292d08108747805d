#pragma once

#include "processor/CompactAudio.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** The sound the BROWSE page auditions. */
struct PreviewSound
{
    /** The samples played: the stretched loop, or a view of decoded. */
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::String file;
    bool loop = false;
    double beats = 0.0;
    double syncedHostBpm = 0.0;
    double loopBpm = 0.0;

    /** The file's samples, unstretched, kept (and shared with the sound that replaces this one
        for the same file) so that a new host tempo only needs a new stretch: as floats while
        buffer plays them, else compactly beside the stretched loop. One of the two is set.
        Only the message thread touches them; the audio thread reads buffer alone. */
    std::shared_ptr<juce::AudioBuffer<float>> decoded;
    std::shared_ptr<const vd::CompactAudio> compact;
};
