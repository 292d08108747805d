#pragma once

#include "processor/LoopSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vd
{
class TimeStretcher;

/** The frames of a loop as they become playable. A stretch writes them in order, from
    firstFrame on and round past the end, and publishes how many it has written with a
    release store; a reader takes written once (acquire) and then reads only frames that
    holds. The gain scales the loop down to a peak of 1 when it goes above: from the frames
    written so far until all are written, then from the whole loop. */
struct LoopFrames
{
    /** Frames still to be written by a stretch; its buffer is allocated by the stretch. */
    LoopFrames (int channels, int length, int firstFrame);

    /** All of these samples, written already; samples keeps them alive. */
    explicit LoopFrames (std::shared_ptr<juce::AudioBuffer<float>> samples);

    /** Whether frame (0 .. length - 1) is among the first writtenFrames frames written. */
    bool holds (int frame, int writtenFrames) const noexcept
    {
        const auto offset = frame >= firstFrame ? frame - firstFrame : frame - firstFrame + length;
        return offset < writtenFrames;
    }

    bool isComplete() const noexcept { return written.load (std::memory_order_acquire) >= length; }

    const int channels, length, firstFrame;
    juce::AudioBuffer<float> buffer;
    std::shared_ptr<juce::AudioBuffer<float>> source;
    std::atomic<int> written { 0 };
    std::atomic<float> gain { 1.0f };
};

/** True when a loop of this shape can be stretched: 1..8 channels, at least 2048 frames,
    0.25 < ratio < 4 and a rate above 1000 Hz. */
bool canStretchLoop (int channels, int frames, double sampleRate, double ratio);

/** The length of the stretched loop: round (frames x ratio). */
int stretchedLength (int frames, double ratio);

/** The frame nearest to wanted at which a stretch of a loop of frames frames into length
    frames can begin: one that an input frame lands on. */
int stretchStartFrame (int wanted, int frames, int length);

/** Stretches the loop into frames (whose length sets the ratio), beginning at its first
    frame and publishing as it goes. A loop made of hits (LoopOnsets::isPercussive) is
    stretched by slices, so that every hit keeps its attack and lands on its new time; any
    other loop is stretched as a whole, fed with a margin of itself on both sides so that its
    ends join up when it repeats. Stops early when keepGoing says so; true when every frame
    was written. */
bool stretchLoopInto (const LoopSource& loop, double sampleRate, TimeStretcher& stretcher, LoopFrames& frames,
                      const std::function<bool()>& keepGoing);

/** Stretches a whole loop to round (length x ratio) frames without changing its pitch,
    scaled down to a peak of 1 when it goes above. Refuses (false, result untouched) what
    canStretchLoop refuses. */
bool stretchLoop (const juce::AudioBuffer<float>& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result);
}
