#pragma once

#include "platform/TimeStretcher.h"
#include "processor/LoopSource.h"

#include <functional>

namespace vd
{
struct LoopFrames;

/** Writes the frames a stretch makes, in the order it makes them, into LoopFrames round from
    their first frame, after passing over the first skip frames; publishes the count and the
    gain so far after every block. */
class LoopFrameWriter
{
public:
    LoopFrameWriter (LoopFrames& frames, int skipFrames);

    bool isDone() const noexcept;

    /** Takes count frames of block from frame from on (fewer once the loop is full). */
    void append (const juce::AudioBuffer<float>& block, int from, int count);

private:
    LoopFrames& frames;
    int skip;
    int done = 0;
    float peak = 0.0f;
};

/** A stretch of frames start .. start + inputFrames - 1 of a loop (round its ends) into
    outputFrames frames, of which the first skipFrames are dropped. */
struct StretchRun
{
    int start = 0, inputFrames = 0, outputFrames = 0, skipFrames = 0;
    TimeStretcher::Detail detail = TimeStretcher::Detail::transients;
};

/** Receives a run's output: count frames of block from frame from on; false stops the run. */
using RunOutput = std::function<bool (const juce::AudioBuffer<float>& block, int from, int count)>;

/** Runs the stretch, handing its kept output on block by block until take or keepGoing says
    stop or all is out. True when every kept frame was handed on. */
bool stretchRun (const LoopSource& loop, double sampleRate, TimeStretcher& stretcher, const StretchRun& run,
                 const RunOutput& take, const std::function<bool()>& keepGoing);
}
