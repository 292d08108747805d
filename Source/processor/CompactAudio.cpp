/*
 * Packs float samples into 16-bit integers with one scale for each block of a channel, and unpacks
 * them by multiplying by that scale. Samples and scales both lie channel after channel, so the
 * constructor and read must compute the same offsets.
 */
#include "processor/CompactAudio.h"

#include <cmath>

namespace vd
{
namespace
{
    /** The smallest power of two by which every sample of the block fits 16 bits; a block of
        silence gets 1. Being a power of two, it keeps 16-bit sources exact. */
    float blockScale (const float* block, int frames)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (block, frames);
        // The two divisors differ because 16 bits reach one step further below zero than above it.
        const auto needed = juce::jmax ((double) range.getEnd() / 32767.0, (double) -range.getStart() / 32768.0);

        if (needed <= 0.0)
            return 1.0f;

        int exponent = 0;
        const auto mantissa = std::frexp (needed, &exponent);
        // frexp gives a mantissa from 0.5 up to 1, so 2^exponent is the next power above, except
        // that an exact power has mantissa 0.5 and needs one less. A lowest sample of -1.0 needs
        // 1/32768, which is 0.5 x 2^-14, so the scale is 2^-15.
        return (float) std::ldexp (1.0, mantissa == 0.5 ? exponent - 1 : exponent);
    }
}

// The block count rounds up: 2,500 frames make 3 blocks, the last of 452 frames. The three counts
// must stay declared before the vectors, whose sizes are computed from them.
CompactAudio::CompactAudio (const juce::AudioBuffer<float>& source)
    : numChannels (source.getNumChannels()),
      numSamples (source.getNumSamples()),
      blocksPerChannel ((numSamples + blockFrames - 1) / blockFrames),
      samples ((size_t) numChannels * (size_t) numSamples),
      blockScales ((size_t) numChannels * (size_t) blocksPerChannel)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* in = source.getReadPointer (c);
        auto* out = samples.data() + (size_t) c * (size_t) numSamples;

        for (int b = 0; b < blocksPerChannel; ++b)
        {
            const auto start = b * blockFrames;
            const auto frames = juce::jmin (blockFrames, numSamples - start);
            const auto scale = blockScale (in + start, frames);
            blockScales[(size_t) (c * blocksPerChannel + b)] = scale;

            for (int i = start; i < start + frames; ++i)
                out[i] = (std::int16_t) juce::jlimit (-32768.0f, 32767.0f, std::round (in[i] / scale));
        }
    }
}

void CompactAudio::read (int channel, int start, int frames, float* destination) const
{
    jassert (channel >= 0 && channel < numChannels && start >= 0 && frames >= 0 && start + frames <= numSamples);

    const auto* in = samples.data() + (size_t) channel * (size_t) numSamples;
    const auto* scales = blockScales.data() + (size_t) channel * (size_t) blocksPerChannel;

    for (int i = start; i < start + frames;)
    {
        const auto block = i / blockFrames;
        // Each pass stops at a block's end, where the scale changes: 100 frames from frame 1000
        // are 24 of block 0 and 76 of block 1.
        const auto blockEnd = juce::jmin (start + frames, (block + 1) * blockFrames);
        const auto scale = scales[block];

        for (; i < blockEnd; ++i)
            *destination++ = (float) in[i] * scale;
    }
}

juce::AudioBuffer<float> CompactAudio::toAudioBuffer() const
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        read (c, 0, numSamples, buffer.getWritePointer (c));

    return buffer;
}
}
