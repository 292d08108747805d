#include "processor/AudioFileReading.h"

namespace vd
{
namespace
{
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
    const auto frames = (int) juce::jmin ((juce::int64) maxSeconds * 48000, reader->lengthInSamples);

    juce::AudioBuffer<float> decoded (channels, frames);

    if (! reader->read (&decoded, 0, frames, 0, true, channels > 1))
        return false;

    cleanSamples (decoded);
    buffer = std::move (decoded);
    sampleRate = reader->sampleRate;
    return true;
}
}
