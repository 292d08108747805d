#pragma once

#include "TestHelpers.h"
#include "processor/VendaroProcessor.h"

namespace vdtest
{
/** Sets the host's tempo, play state and beat position, as its play head reports them and as
    the processor last read them. */
inline void setHostTempo (FixedPlayHead& head, VendaroProcessor& processor, double bpm, bool playing, double ppq)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    head.position = info;
    processor.hostBpm = bpm;
}

/** One stereo block of the processor's output. */
inline juce::AudioBuffer<float> renderBlock (VendaroProcessor& processor, int frames)
{
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}
}
