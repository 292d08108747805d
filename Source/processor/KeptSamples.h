#pragma once

#include "platform/FileSystem.h"
#include "processor/CompactAudio.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <mutex>

namespace vd
{
/** A file's samples, unstretched, kept so that a new host tempo only needs a new stretch.
    The sounds of one file share them while the file is unchanged on disk (stamp). They are
    kept as floats until a stretch needs them; the preview worker then makes their compact
    form and lets the floats go, so that the loop is never kept twice at full size beside
    its stretch. The lock is held only to exchange pointers, never while converting. */
class KeptSamples
{
public:
    KeptSamples (std::shared_ptr<juce::AudioBuffer<float>> floats, double sampleRate, FileStamp stamp);

    int getNumChannels() const noexcept { return channels; }
    int getNumSamples() const noexcept { return frames; }

    /** The samples as floats, restored from the compact form when they were let go. */
    std::shared_ptr<juce::AudioBuffer<float>> floats();

    /** The compact form, made first when there is none. */
    std::shared_ptr<const CompactAudio> compact();

    const double sampleRate;
    const FileStamp stamp;

private:
    const int channels, frames;
    std::mutex lock;
    std::shared_ptr<juce::AudioBuffer<float>> floatSamples;
    std::shared_ptr<const CompactAudio> compactSamples;
};
}
