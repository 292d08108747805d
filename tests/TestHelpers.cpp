#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

namespace vdtest
{
juce::File testRoot()
{
    static const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("vendaro-tests-" + juce::String ((int) getpid()));
    return root;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result = juce::jmax (result, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

bool writeWav (const juce::File& file, int frames, int channels, double sampleRate, float value)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    const std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, frames);

    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

ScopedFileSizeLimit::ScopedFileSizeLimit (rlim_t bytes)
{
    getrlimit (RLIMIT_FSIZE, &saved);
    savedHandler = std::signal (SIGXFSZ, SIG_IGN);

    auto limit = saved;
    limit.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, savedHandler);
}

juce::MidiBuffer midiWith (const juce::MidiMessage& message, int samplePosition)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, samplePosition);
    return midi;
}
}
