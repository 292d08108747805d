#include "processor/StretchLoop.h"

#include "platform/TimeStretcher.h"
#include "processor/CompactAudio.h"

#include <array>

namespace vd
{
namespace
{
    // The margin of the loop fed before its first frame and after its last, so that the
    // stretcher has settled where the kept output begins and ends.
    constexpr double marginSeconds = 0.1;
    constexpr int maxChannels = 8;
    constexpr int blockFrames = 2048;

    using Pointers = std::array<float*, maxChannels>;

    Pointers pointersOf (juce::AudioBuffer<float>& buffer)
    {
        Pointers pointers {};

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            pointers[(size_t) c] = buffer.getWritePointer (c);

        return pointers;
    }

    /** Reads count frames of the loop from frame start on, round past its end. */
    void readRound (const LoopSource& loop, int start, int count, juce::AudioBuffer<float>& destination)
    {
        for (int done = 0; done < count;)
        {
            const auto from = (start + done) % loop.frames;
            const auto run = juce::jmin (count - done, loop.frames - from);

            for (int c = 0; c < loop.channels; ++c)
                loop.read (c, from, run, destination.getWritePointer (c, done));

            done += run;
        }
    }

    /** Takes the stretcher's output: skips the margin, writes the loop's frames round from
        frames.firstFrame and publishes them with the gain so far. */
    class FrameWriter
    {
    public:
        FrameWriter (LoopFrames& f, int skipFrames) : frames (f), skip (skipFrames) {}

        bool isDone() const noexcept { return done >= frames.length; }

        /** Moves what the stretcher has ready into the frames; false when it had nothing. */
        bool take (TimeStretcher& stretcher, juce::AudioBuffer<float>& scratch)
        {
            auto pointers = pointersOf (scratch);
            const auto got = stretcher.retrieve (pointers.data(), scratch.getNumSamples());
            auto from = juce::jmin (got, skip);
            skip -= from;

            while (from < got && ! isDone())
            {
                const auto to = (frames.firstFrame + done) % frames.length;
                const auto run = juce::jmin (got - from, frames.length - done, frames.length - to);

                for (int c = 0; c < frames.channels; ++c)
                {
                    frames.buffer.copyFrom (c, to, scratch, c, from, run);
                    peak = juce::jmax (peak, frames.buffer.getMagnitude (c, to, run));
                }

                from += run;
                done += run;
            }

            frames.gain.store (peak > 1.0f ? 1.0f / peak : 1.0f, std::memory_order_relaxed);
            frames.written.store (done, std::memory_order_release);
            return got > 0;
        }

    private:
        LoopFrames& frames;
        int skip;
        int done = 0;
        float peak = 0.0f;
    };
}

//==============================================================================
LoopFrames::LoopFrames (int numChannels, int numFrames, int first)
    : channels (numChannels), length (numFrames), firstFrame (first)
{
}

LoopFrames::LoopFrames (std::shared_ptr<juce::AudioBuffer<float>> samples)
    : channels (samples->getNumChannels()),
      length (samples->getNumSamples()),
      firstFrame (0),
      buffer (samples->getArrayOfWritePointers(), channels, length),
      source (std::move (samples)),
      written (length)
{
}

LoopSource loopSourceOf (const juce::AudioBuffer<float>& loop)
{
    return { loop.getNumChannels(), loop.getNumSamples(), [&loop] (int channel, int start, int count, float* destination)
             { juce::FloatVectorOperations::copy (destination, loop.getReadPointer (channel, start), count); } };
}

LoopSource loopSourceOf (const CompactAudio& loop)
{
    return { loop.getNumChannels(), loop.getNumSamples(), [&loop] (int channel, int start, int count, float* destination)
             { loop.read (channel, start, count, destination); } };
}

bool canStretchLoop (int channels, int frames, double sampleRate, double ratio)
{
    return channels >= 1 && channels <= maxChannels && frames >= 2048 && ratio > 0.25 && ratio < 4.0 && sampleRate > 1000.0;
}

int stretchedLength (int frames, double ratio)
{
    return juce::roundToInt (frames * ratio);
}

int stretchStartFrame (int wanted, int frames, int length)
{
    const auto input = juce::roundToInt (wanted * (double) frames / length) % frames;
    return juce::roundToInt (input * (double) length / frames) % length;
}

bool stretchLoopInto (const LoopSource& loop, double sampleRate, TimeStretcher& stretcher, LoopFrames& frames,
                      const std::function<bool()>& keepGoing)
{
    const auto ratio = (double) frames.length / loop.frames;
    const auto firstInput = juce::roundToInt (frames.firstFrame / ratio) % loop.frames;
    const auto margin = juce::jmin (loop.frames, juce::roundToInt (sampleRate * marginSeconds));
    const auto inputFrames = loop.frames + 2 * margin;

    frames.buffer.setSize (frames.channels, frames.length, false, false, true);
    stretcher.begin (frames.channels, sampleRate, inputFrames, juce::roundToInt (inputFrames * ratio));

    juce::AudioBuffer<float> input (frames.channels, blockFrames), output (frames.channels, blockFrames);
    FrameWriter writer (frames, juce::roundToInt (margin * ratio));

    for (int fed = 0; ! writer.isDone() && keepGoing();)
    {
        if (fed < inputFrames)
        {
            const auto count = juce::jmin (blockFrames, inputFrames - fed);
            readRound (loop, firstInput - margin + loop.frames + fed, count, input);
            auto pointers = pointersOf (input);
            fed += count;
            stretcher.process (pointers.data(), count, fed == inputFrames);
        }

        while (! writer.isDone() && writer.take (stretcher, output)) {}

        if (fed == inputFrames && ! writer.isDone() && ! writer.take (stretcher, output))
            return false; // the stretcher ended short
    }

    return writer.isDone();
}

bool stretchLoop (const juce::AudioBuffer<float>& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result)
{
    if (! canStretchLoop (loop.getNumChannels(), loop.getNumSamples(), sampleRate, ratio))
        return false;

    LoopFrames frames (loop.getNumChannels(), stretchedLength (loop.getNumSamples(), ratio), 0);
    const auto stretcher = createTimeStretcher();

    if (! stretchLoopInto (loopSourceOf (loop), sampleRate, *stretcher, frames, [] { return true; }))
        return false;

    frames.buffer.applyGain (frames.gain.load());
    result = std::move (frames.buffer);
    return true;
}
}
