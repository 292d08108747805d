#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vd
{
/** Decodes a whole sound: at most two channels, at most maxSeconds x 48,000 frames,
    sample rates 1000..768,000 Hz, samples finite and within -8..8. The buffer grows with
    what the reader gives and ends where the reader's length does once read (a reader that
    finds its file shorter than its header claimed shortens its length), so a claimed length
    costs no memory. On failure false, with buffer and sampleRate unchanged. The caller keeps
    ownership of the reader. */
bool readAudio (juce::AudioFormatReader* reader, juce::AudioBuffer<float>& buffer, double& sampleRate, int maxSeconds);
}
