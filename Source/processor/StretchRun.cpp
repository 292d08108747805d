/*
 * Drives the stretcher in blocks and stores what comes out. stretchRun feeds a block, drains the
 * ready output, drops the lead-in and hands the rest to a callback, which can end the run.
 * LoopFrameWriter puts such blocks into the loop's frames, wrapping at the end, and publishes its
 * progress to readers on other threads.
 */
#include "processor/StretchRun.h"

#include "processor/StretchLoop.h"

#include <array>

namespace vd
{
namespace
{
    constexpr int maxChannels = 8;
    constexpr int blockFrames = 2048;

    using Pointers = std::array<float*, maxChannels>;

    // Entries past the buffer's channel count stay null.
    Pointers pointersOf (juce::AudioBuffer<float>& buffer, int from = 0)
    {
        Pointers pointers {};

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            pointers[(size_t) c] = buffer.getWritePointer (c, from);

        return pointers;
    }
}

//==============================================================================
LoopFrameWriter::LoopFrameWriter (LoopFrames& f, int skipFrames) : frames (f), skip (skipFrames)
{
}

bool LoopFrameWriter::isDone() const noexcept
{
    return done >= frames.length;
}

void LoopFrameWriter::append (const juce::AudioBuffer<float>& block, int from, int count)
{
    const auto passed = juce::jmin (count, skip);
    skip -= passed;
    from += passed;
    count -= passed;

    while (count > 0 && ! isDone())
    {
        const auto to = (frames.firstFrame + done) % frames.length;
        const auto run = juce::jmin (count, frames.length - done, frames.length - to);

        for (int c = 0; c < frames.channels; ++c)
        {
            frames.buffer.copyFrom (c, to, block, c, from, run);
            // The peak never falls, so the gain can only go down as more is written.
            peak = juce::jmax (peak, frames.buffer.getMagnitude (c, to, run));
        }

        from += run;
        count -= run;
        done += run;
    }

    frames.gain.store (peak > 1.0f ? 1.0f / peak : 1.0f, std::memory_order_relaxed);
    // Stored last with release, so a reader that acquires this count also sees the frames and a
    // gain that covers them.
    frames.written.store (done, std::memory_order_release);
}

//==============================================================================
bool stretchRun (const LoopSource& loop, double sampleRate, TimeStretcher& stretcher, const StretchRun& run,
                 const RunOutput& take, const std::function<bool()>& keepGoing)
{
    const auto keep = run.outputFrames - run.skipFrames;
    stretcher.begin (loop.channels, sampleRate, run.inputFrames, run.outputFrames, run.detail);

    juce::AudioBuffer<float> input (loop.channels, blockFrames), output (loop.channels, blockFrames);
    int skip = run.skipFrames, handed = 0;
    bool stopped = false;

    // Moves what the stretcher has ready on; false when it had nothing or take said stop.
    const auto pass = [&]
    {
        auto pointers = pointersOf (output);
        const auto got = stretcher.retrieve (pointers.data(), blockFrames);
        const auto dropped = juce::jmin (got, skip);
        skip -= dropped;
        // A skip of 3000 drops a whole block of 2048, then 952 of the next, leaving 1096 to hand
        // on. A fully dropped block still returns true, so draining goes on.
        const auto count = juce::jmin (got - dropped, keep - handed);

        if (count > 0)
        {
            handed += count;
            stopped = ! take (output, dropped, count);
        }

        return got > 0 && ! stopped;
    };

    for (int fed = 0; handed < keep && ! stopped && keepGoing();)
    {
        if (fed < run.inputFrames)
        {
            const auto count = juce::jmin (blockFrames, run.inputFrames - fed);
            readRound (loop, run.start + fed, count, input);
            auto pointers = pointersOf (input);
            fed += count;
            // The last argument is true only for the block that completes the input.
            stretcher.process (pointers.data(), count, fed == run.inputFrames);
        }

        while (handed < keep && pass()) {}

        // Once the input is used up, a pass that gets nothing must end the loop, or it would spin.
        if (fed == run.inputFrames && handed < keep && ! pass())
            break; // the stretcher ended short, or take stopped it
    }

    // False also when take stops on the very last kept frame, so callers that stop early keep
    // their own count.
    return handed >= keep && ! stopped;
}
}
