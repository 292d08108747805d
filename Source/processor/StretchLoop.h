#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vd
{
class CompactAudio;

/** Stretches a loop to round (length x ratio) frames without changing its pitch. The loop is
    padded with half a second of itself on both sides so that its ends join up when it
    repeats, and the result is scaled down to a peak of 1 when it goes above. Refuses (false,
    result untouched) unless 1..8 channels, at least 2048 frames, 0.25 < ratio < 4 and a rate
    above 1000 Hz. */
bool stretchLoop (const juce::AudioBuffer<float>& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result);

/** True when stretchLoop would stretch a loop of this shape rather than refuse it. */
bool canStretchLoop (int channels, int frames, double sampleRate, double ratio);

/** The same, read from compactly kept samples a chunk at a time, so that the loop never
    exists whole as floats beside its result. */
bool stretchLoop (const CompactAudio& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result);
}
