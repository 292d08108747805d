#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vd
{
class CompactAudio;

/** The loop a stretch reads: its shape and a reader of frames start .. start + count - 1 of
    one channel. */
struct LoopSource
{
    int channels = 0, frames = 0;
    std::function<void (int channel, int start, int count, float* destination)> read;
};

LoopSource loopSourceOf (const juce::AudioBuffer<float>& loop);
LoopSource loopSourceOf (const CompactAudio& loop);

/** Reads count frames of the loop from frame start on (which may lie before 0 or past the
    end), round its ends as it repeats, into destination from frame destinationStart on. */
void readRound (const LoopSource& loop, int start, int count, juce::AudioBuffer<float>& destination, int destinationStart = 0);
}
