#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Decodes the first audio stream of a local compressed file (m4a, aac, mp4, alac, caf)
    into a 32-bit float WAV file at target, at the stream's own rate and channel count.
    True on success; on failure error holds the reason and no file is left at target.
    Stops with a failure when the calling thread is asked to exit. */
bool decodeToFloatWav (const juce::File& source, const juce::File& target, juce::String& error);
}
