/*
 * Holds samples in one of two forms and converts on demand. Each method copies a pointer under the
 * lock, converts outside it, then stores the new form and drops the old one under the lock, so one
 * form is there whenever the lock is free.
 */
#include "processor/KeptSamples.h"

namespace vd
{
// The samples must not be null. The counts are declared before floatSamples, so they are read
// before the pointer is moved.
KeptSamples::KeptSamples (std::shared_ptr<juce::AudioBuffer<float>> samples, double rate, FileStamp fileStamp)
    : sampleRate (rate),
      stamp (fileStamp),
      channels (samples->getNumChannels()),
      frames (samples->getNumSamples()),
      floatSamples (std::move (samples))
{
}

std::shared_ptr<juce::AudioBuffer<float>> KeptSamples::floats()
{
    std::shared_ptr<const CompactAudio> from;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (floatSamples != nullptr)
            return floatSamples;

        from = compactSamples;
    }

    auto restored = std::make_shared<juce::AudioBuffer<float>> (from->toAudioBuffer());
    const std::lock_guard<std::mutex> guard (lock);
    floatSamples = restored;
    compactSamples.reset();
    return restored;
}

std::shared_ptr<const CompactAudio> KeptSamples::compact()
{
    std::shared_ptr<juce::AudioBuffer<float>> from;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (compactSamples != nullptr)
            return compactSamples;

        from = floatSamples;
    }

    auto made = std::make_shared<const CompactAudio> (*from);
    from.reset();
    const std::lock_guard<std::mutex> guard (lock);
    compactSamples = made;
    floatSamples.reset();
    return made;
}
}
