#include "processor/StretchLoop.h"

#include "platform/TimeStretcher.h"

namespace vd
{
namespace
{
    /** The loop's last p frames, the whole loop, then its first p frames. */
    juce::AudioBuffer<float> wrapAround (const juce::AudioBuffer<float>& loop, int p)
    {
        const auto len = loop.getNumSamples();
        juce::AudioBuffer<float> padded (loop.getNumChannels(), len + 2 * p);

        for (int c = 0; c < loop.getNumChannels(); ++c)
        {
            padded.copyFrom (c, 0, loop, c, len - p, p);
            padded.copyFrom (c, p, loop, c, 0, len);
            padded.copyFrom (c, p + len, loop, c, 0, p);
        }

        return padded;
    }

    /** Per-channel pointers starting at the given frame. */
    template <typename Sample>
    std::array<Sample*, 8> pointersFrom (juce::AudioBuffer<float>& buffer, int frame)
    {
        std::array<Sample*, 8> pointers {};

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            pointers[(size_t) c] = buffer.getWritePointer (c, frame);

        return pointers;
    }

    void normalisePeak (juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

        if (peak > 1.0f)
            buffer.applyGain (1.0f / peak);
    }
}

bool stretchLoop (const juce::AudioBuffer<float>& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result)
{
    const auto channels = loop.getNumChannels();
    const auto len = loop.getNumSamples();

    if (channels < 1 || channels > 8 || len < 2048 || ! (ratio > 0.25 && ratio < 4.0) || ! (sampleRate > 1000.0))
        return false;

    const auto outLen = juce::roundToInt (len * ratio);
    const auto p = juce::jmin (juce::roundToInt (sampleRate * 0.5), len);
    const auto pOut = juce::roundToInt (p * ratio);

    auto input = wrapAround (loop, p);
    juce::AudioBuffer<float> output (channels, outLen + 2 * pOut);
    const auto inFrames = input.getNumSamples();
    const auto outFrames = output.getNumSamples();

    const auto rate = (double) (float) sampleRate;
    TimeStretcher stretcher;
    stretcher.configure (channels, (int) (rate * 0.12), (int) (rate * 0.03));

    const auto playbackRate = (float) inFrames / (float) outFrames;
    const auto latency = (int) ((float) stretcher.inputLatency() + (float) stretcher.outputLatency() * playbackRate);

    if (latency > inFrames)
        return false;

    stretcher.outputSeek (pointersFrom<const float> (input, 0).data(), latency);
    const auto early = juce::jlimit (0, outFrames, (int) ((float) outFrames - (float) latency / playbackRate));
    stretcher.process (pointersFrom<const float> (input, latency).data(), inFrames - latency,
                       pointersFrom<float> (output, 0).data(), early);
    stretcher.flush (pointersFrom<float> (output, early).data(), outFrames - early, playbackRate);

    if (result.getNumChannels() != channels || result.getNumSamples() != outLen)
        result.setSize (channels, outLen);

    for (int c = 0; c < channels; ++c)
        result.copyFrom (c, 0, output, c, pOut, outLen);

    normalisePeak (result);
    return true;
}
}
