#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** One decoded sound, made on the message thread and then handed to the audio side. */
struct LoadedSound
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::String file;
    int chokeGroup = 0; // kit pads only: 0 none, 1 the hat group
};

namespace vd
{
/** The longest sound, in seconds at 48,000 frames a second, that the kit and the sampler load. */
inline constexpr int maxPlayerSeconds = 120;

/** Decodes the file into a new sound with its full path set; null when it cannot be read. */
std::unique_ptr<LoadedSound> decodeSound (const juce::File& file, juce::AudioFormatManager& formats);
}
