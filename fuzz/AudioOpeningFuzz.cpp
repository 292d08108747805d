// Opening an audio file from outside: what a reader offers never exceeds what the file
// holds (for a WAV), and decoding it stays within the player's limits.
#include "FuzzHelpers.h"
#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"

// Makes the process's folders and points the environment variables at them before the first input
// is read.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioFormatManager formats;

    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    const auto file = vdfuzz::writeInput (vdfuzz::root().getChildFile ("packs/Fuzzed Pack/sound.wav"), data, size);
    const auto reader = vd::openAudioFile (file, formats);

    if (reader == nullptr)
        return 0;

    // The size test comes first so that an input shorter than the 12 header bytes is not read past
    // its end.
    const auto isWav = size >= 12 && (std::memcmp (data, "RIFF", 4) == 0 || std::memcmp (data, "RF64", 4) == 0)
                    && std::memcmp (data + 8, "WAVE", 4) == 0;

    // For 16-bit stereo a frame takes 4 bytes, so a 1000-byte input may offer at most 250 frames.
    // Below 8 bits the integer division would give 0 bytes a sample and the check would hold for
    // any length.
    if (isWav && reader->bitsPerSample >= 8)
        vdfuzz::require ((juce::uint64) reader->lengthInSamples * reader->numChannels * (reader->bitsPerSample / 8) <= (juce::uint64) size,
                         "no more frames than the file holds");

    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    constexpr int maxSeconds = 600;

    if (vd::readAudio (reader.get(), buffer, sampleRate, maxSeconds))
    {
        // At 600 seconds the limit is 28,800,000 frames.
        vdfuzz::require (buffer.getNumChannels() <= 2 && buffer.getNumSamples() <= maxSeconds * 48000, "within the player's limits");
        vdfuzz::require (buffer.getNumSamples() <= reader->lengthInSamples, "no more frames than the reader offers");
    }

    return 0;
}
