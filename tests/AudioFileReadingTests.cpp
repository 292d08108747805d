/*
 * Checks how vd::readAudio turns a reader into a buffer: which channels and rates it takes, where
 * it cuts long files, and what it does to samples out of range. Most cases use a reader that
 * invents its samples, so rates and lengths can be extreme without a file on disk. The last test
 * goes through a real float WAV. Refusals are recognised by a false result together with an output
 * buffer and rate that still hold what the test put there.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/AudioFileReading.h"

namespace
{
// A reader that makes its samples up: channel c holds the value c + 1 everywhere.
class MadeUpReader : public juce::AudioFormatReader
{
public:
    // The base class gets no stream, so the fields a format would read from a header are set here
    // by hand. The float flag has to match readSamples: without it, JUCE would take the samples
    // for integers and convert them.
    MadeUpReader (double rate, int channels, juce::int64 frames, bool readSucceeds = true)
        : juce::AudioFormatReader (nullptr, "made up"), succeeds (readSucceeds)
    {
        sampleRate = rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    // The start position is ignored because the samples do not depend on it. JUCE passes float
    // data through int pointers, hence the cast, and a null pointer marks a channel the caller
    // does not want.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64, int numSamples) override
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::fill (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer,
                                                   (float) (c + 1), numSamples);
        // The samples are filled in even when the read reports failure, so readAudio cannot pass
        // the failure test by reading straight into the caller's buffer at its new size.
        return succeeds;
    }

private:
    bool succeeds;
};

struct ReadCase
{
    const char* name;
    double rate;
    int channels;
    juce::int64 frames;
    int maxSeconds;
    bool accepted;
    int expectedChannels;
    int expectedFrames;
};

// The limit counts frames, not time: 120 s allow 120 * 48000 = 5,760,000 frames. A limit of 5 s
// allows 240,000, which at 96 kHz is only 2.5 s of sound. The rate cases fix the bounds loosely,
// the lower one between 500 and 1000 Hz and the upper one between 768 kHz and 1 MHz.
const ReadCase readCases[] = {
    { "six channels give the first two", 48000.0, 6, 1000, 120, true, 2, 1000 },
    { "mono stays one channel", 44100.0, 1, 1000, 120, true, 1, 1000 },
    { "500 Hz is refused", 500.0, 1, 1000, 120, false, 0, 0 },
    { "1000 Hz is accepted", 1000.0, 1, 1000, 120, true, 1, 1000 },
    { "768 kHz is accepted", 768000.0, 2, 1000, 120, true, 2, 1000 },
    { "1 MHz is refused", 1000000.0, 1, 1000, 120, false, 0, 0 },
    { "no frames", 48000.0, 1, 0, 120, false, 0, 0 },
    { "no channels", 48000.0, 0, 1000, 120, false, 0, 0 },
    { "ten minutes at 48 kHz keep 120 s", 48000.0, 1, 48000 * 600, 120, true, 1, 5760000 },
    { "the limit counts 48,000 frames a second at 96 kHz too", 96000.0, 1, 96000 * 10, 5, true, 1, 240000 },
};
}

TEST (AudioFileReading, LimitsOfChannelsRatesAndLength)
{
    for (const auto& c : readCases)
    {
        MadeUpReader reader (c.rate, c.channels, c.frames);
        // One channel of three frames and a rate of 1.0 match none of the accepted results, so a
        // write to either output by a refused call shows.
        juce::AudioBuffer<float> buffer (1, 3);
        buffer.clear();
        double rate = 1.0;

        ASSERT_EQ (vd::readAudio (&reader, buffer, rate, c.maxSeconds), c.accepted) << c.name;

        if (! c.accepted)
        {
            EXPECT_EQ (buffer.getNumSamples(), 3) << c.name << ": buffer unchanged";
            EXPECT_EQ (rate, 1.0) << c.name << ": rate unchanged";
            continue;
        }

        EXPECT_EQ (buffer.getNumChannels(), c.expectedChannels) << c.name;
        EXPECT_EQ (buffer.getNumSamples(), c.expectedFrames) << c.name;
        EXPECT_EQ (rate, c.rate) << c.name;
        // Channel index n - 1 holds the value n, so the last sample of the last channel shows both
        // that the channels kept their order and that the buffer is filled to its end.
        EXPECT_EQ (buffer.getSample (c.expectedChannels - 1, c.expectedFrames - 1), (float) c.expectedChannels) << c.name;
    }
}

TEST (AudioFileReading, NullReaderAndFailedReadLeaveTheBufferAlone)
{
    juce::AudioBuffer<float> buffer (2, 7);
    double rate = 22050.0;

    EXPECT_FALSE (vd::readAudio (nullptr, buffer, rate, 120));

    MadeUpReader failing (48000.0, 2, 100, false);
    // The reader is valid here and only its read fails. The two checks below cover both calls,
    // since neither may change the buffer's length or the rate.
    EXPECT_FALSE (vd::readAudio (&failing, buffer, rate, 120));
    EXPECT_EQ (buffer.getNumSamples(), 7);
    EXPECT_EQ (rate, 22050.0);
}

TEST (AudioFileReading, FloatFileSamplesAreMadeFiniteAndClamped)
{
    // Infinities and NaN become 0, finite values are limited to the range from -8 to 8, and 0.25
    // passes unchanged. The WAV has to store floats for this to work, because integer samples
    // could hold neither NaN nor 12.5.
    const float written[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 12.5f, -9.0f, 0.25f };
    const float expected[] = { 0.0f, 0.0f, 0.0f, 8.0f, -8.0f, 0.25f };

    const auto source = vdtest::makeBuffer (1, 6, [&] (int i) { return written[i]; });
    const auto file = vdtest::testRoot().getChildFile ("reading/extremes.wav");
    ASSERT_TRUE (vdtest::writeWav (file, source, 44100.0));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    ASSERT_TRUE (vd::readAudio (reader.get(), buffer, rate, 120));
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (buffer.getNumSamples(), 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (buffer.getSample (0, i), expected[i]) << "sample " << i;
}
