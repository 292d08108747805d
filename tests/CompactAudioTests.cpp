/*
 * Round-trips generated stereo noise through vd::CompactAudio and compares it with the source.
 * Samples on the 16-bit grid must return bit for bit, while other floats may differ by a fraction
 * of their own block's peak. Partial reads must agree with the full restore.
 */
#include <gtest/gtest.h>

#include "processor/CompactAudio.h"

namespace
{
// The error bound below takes one peak for each stretch of this length, so it must divide the
// audio as CompactAudio does.
constexpr int blockFrames = 1024;

/** Stereo noise whose level changes from block to block, with a silent block and a length
    that ends inside a block; sixteenBit keeps every sample a multiple of 2^-15. */
juce::AudioBuffer<float> varyingNoise (bool sixteenBit)
{
    // One level for each of the five full blocks and the 321-frame tail. On the 16-bit grid the
    // last one is tiny: 0.00004 * 32767 is about 1.3, so its samples round to -1, 0 or 1.
    const float levels[] = { 1.0f, 0.001f, 0.0f, 0.3f, 7.5f, 0.00004f };
    const int frames = 5 * blockFrames + 321;
    juce::AudioBuffer<float> buffer (2, frames);
    // The fixed seed gives the same noise on every run.
    juce::Random random (3);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < frames; ++i)
        {
            const auto level = juce::jmin (levels[i / blockFrames], sixteenBit ? 1.0f : 8.0f);
            const auto value = level * (random.nextFloat() * 2.0f - 1.0f);
            // Dividing a whole number by 32768, a power of two, is exact in float, which is what
            // allows the exact comparison later.
            buffer.setSample (c, i, sixteenBit ? std::round (value * 32767.0f) / 32768.0f : value);
        }
    }

    if (sixteenBit)
        buffer.setSample (0, 5, -1.0f); // the lowest 16-bit value

    return buffer;
}
}

TEST (CompactAudio, SixteenBitSamplesComeBackExactly)
{
    const auto source = varyingNoise (true);
    const vd::CompactAudio compact (source);
    const auto restored = compact.toAudioBuffer();

    ASSERT_EQ (restored.getNumChannels(), 2);
    ASSERT_EQ (restored.getNumSamples(), source.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            ASSERT_EQ (restored.getSample (c, i), source.getSample (c, i)) << "channel " << c << ", frame " << i;
}

TEST (CompactAudio, OtherSamplesStayWithinTheirBlocksResolutionAndRangesReadAlike)
{
    const auto source = varyingNoise (false);
    const vd::CompactAudio compact (source);
    const auto restored = compact.toAudioBuffer();

    for (int c = 0; c < 2; ++c)
    {
        for (int start = 0; start < source.getNumSamples(); start += blockFrames)
        {
            const auto frames = juce::jmin (blockFrames, source.getNumSamples() - start);
            // A silent block has a peak of 0 and so must restore to exact zeros; a peak of 7.5
            // allows an error of about 0.00023.
            const auto blockPeak = source.getMagnitude (c, start, frames);

            for (int i = start; i < start + frames; ++i)
                ASSERT_LE (std::abs (restored.getSample (c, i) - source.getSample (c, i)), blockPeak / 32768.0f)
                    << "channel " << c << ", frame " << i;
        }

        // A range across block edges reads as the same frames of the whole.
        std::vector<float> range (2500);
        // Frames 700 to 3199 start and end inside a block and cross the edges at 1024, 2048 and
        // 3072, with the silent block in between.
        compact.read (c, 700, (int) range.size(), range.data());

        for (size_t i = 0; i < range.size(); ++i)
            ASSERT_EQ (range[i], restored.getSample (c, 700 + (int) i)) << "channel " << c << ", frame " << 700 + i;
    }
}
