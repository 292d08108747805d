/*
 * Turns an audio reader into a float buffer in memory. The reader's claims are checked first, then
 * blocks are decoded into a local buffer, which is trimmed to the frames found and cleaned. Only
 * then is it moved to the caller, so a failure on the way leaves the caller's values alone.
 */
#include "processor/AudioFileReading.h"

namespace vd
{
namespace
{
    constexpr int firstRoomFrames = 1 << 20;
    constexpr int blockFrames = 1 << 18;

    // NaN and infinities become 0 instead of a limit, so a broken sample is silent and not a
    // full-scale click.
    void cleanSamples (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = std::isfinite (samples[i]) ? juce::jlimit (-8.0f, 8.0f, samples[i]) : 0.0f;
        }
    }
}

bool readAudio (juce::AudioFormatReader* reader, juce::AudioBuffer<float>& buffer, double& sampleRate, int maxSeconds)
{
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || reader->sampleRate < 1000.0 || reader->sampleRate > 768000.0)
        return false;

    const auto channels = (int) juce::jmin (reader->numChannels, 2u);
    // The limit counts frames, whatever the file's rate: 10 seconds allow 480,000 frames, which
    // last only 5 seconds at 96 kHz.
    const auto limit = juce::jmax ((juce::int64) 0, (juce::int64) maxSeconds * 48000);
    // Worked out anew at each use, because a read may shorten lengthInSamples.
    const auto end = [&] { return (int) juce::jmin (limit, reader->lengthInSamples); };

    // Read in blocks into room that grows with what the reader really gives: a reader whose
    // header claimed more than its file holds shortens its length when it finds the end.
    juce::AudioBuffer<float> decoded (channels, juce::jmin (end(), firstRoomFrames));
    int frames = 0;

    while (frames < end())
    {
        // Doubles the room and keeps what was decoded: 2,500,000 frames take 1,048,576, then
        // 2,097,152, then 2,500,000.
        if (frames == decoded.getNumSamples())
            decoded.setSize (channels, (int) juce::jmin ((juce::int64) end(), (juce::int64) frames * 2), true, false, false);

        const auto count = juce::jmin (end() - frames, decoded.getNumSamples() - frames, blockFrames);

        if (! reader->read (&decoded, frames, count, frames, true, channels > 1))
            return false;

        // Frames past a length that this read has just shortened are not counted.
        frames = (int) juce::jmin ((juce::int64) frames + count, reader->lengthInSamples);
    }

    if (frames <= 0)
        return false;

    if (frames != decoded.getNumSamples())
        decoded.setSize (channels, frames, true, false, false);

    cleanSamples (decoded);
    buffer = std::move (decoded);
    sampleRate = reader->sampleRate;
    return true;
}
}
