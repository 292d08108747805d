/*
 * Decodes an audio file into a new sound that the caller owns.
 */
#include "processor/LoadedSound.h"

#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"

namespace vd
{
std::unique_ptr<LoadedSound> decodeSound (const juce::File& file, juce::AudioFormatManager& formats)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (openAudioFile (file, formats));
    auto sound = std::make_unique<LoadedSound>();

    if (! readAudio (reader.get(), sound->buffer, sound->sampleRate, maxPlayerSeconds))
        return nullptr;

    // Reached only after a successful read; chokeGroup stays 0 until the caller sets it.
    sound->file = file.getFullPathName();
    return sound;
}
}
