#pragma once

// What the per-format harnesses share: the fuzzer's bytes as a pack's sound of one extension,
// opened as every player opens a sound, decoded whole, then read near its end by a fresh reader
// as a seeking caller would.

#include "FuzzHelpers.h"
#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"

namespace vdfuzz
{
inline juce::AudioFormatManager& soundFormats()
{
    static auto* formats = []
    {
        auto* made = new juce::AudioFormatManager();
        made->registerBasicFormats();
        return made;
    }();

    return *formats;
}

/** One of the sound extensions, picked by the byte, for the harnesses that take any format. */
inline const char* soundExtension (uint8_t byte)
{
    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3" };
    return extensions[byte % 5];
}

inline void decodeSound (const uint8_t* data, size_t size, const char* extension)
{
    const auto file = writeInput (root().getChildFile (juce::String ("packs/Fuzzed Pack/sound") + extension), data, size);
    constexpr int maxSeconds = 600;

    if (const auto reader = vd::openAudioFile (file, soundFormats()))
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;

        if (vd::readAudio (reader.get(), buffer, sampleRate, maxSeconds))
        {
            require (buffer.getNumChannels() <= 2 && buffer.getNumSamples() <= maxSeconds * 48000, "within the player's limits");
            require (buffer.getNumSamples() <= reader->lengthInSamples, "no more frames than the reader offers");
        }
    }

    if (const auto reader = vd::openAudioFile (file, soundFormats()))
    {
        juce::AudioBuffer<float> end (2, 512);
        const auto last = juce::jmax ((juce::int64) 0, reader->lengthInSamples - 256);
        reader->read (&end, 0, 512, last, true, true);
        reader->read (&end, 0, 512, last / 2, true, true);
    }
}

/** The sound after the input's first byte, which names its format, saved under the name
    given; an empty File when there is no byte. */
inline juce::File soundAfterFormatByte (const uint8_t* data, size_t size, const juce::File& withoutExtension)
{
    if (size < 1)
        return {};

    return writeInput (withoutExtension.withFileExtension (soundExtension (data[0])), data + 1, size - 1);
}
}

/** The entry points of a harness that decodes its input as a sound of one extension. */
#define VDFUZZ_SOUND_HARNESS(extension)                                        \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                        \
    {                                                                          \
        vdfuzz::root();                                                        \
        return 0;                                                              \
    }                                                                          \
                                                                               \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)   \
    {                                                                          \
        vdfuzz::decodeSound (data, size, extension);                           \
        return 0;                                                              \
    }
