#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace vd
{
/** Samples kept in half the memory of floats: 16 bits each, with a power-of-two scale for
    every block of 1024 frames. Samples of 16-bit sources come back exactly; any other sample
    comes back within 2^-15 of its block's peak. */
class CompactAudio
{
public:
    /** Takes finite samples. */
    explicit CompactAudio (const juce::AudioBuffer<float>& source);

    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return numSamples; }

    /** Writes frames start .. start + frames - 1 of one channel to destination. */
    void read (int channel, int start, int frames, float* destination) const;

    juce::AudioBuffer<float> toAudioBuffer() const;

private:
    static constexpr int blockFrames = 1024;

    int numChannels = 0;
    int numSamples = 0;
    int blocksPerChannel = 0;
    std::vector<std::int16_t> samples;
    std::vector<float> blockScales;
};
}
