#pragma once

#include <memory>

namespace vd
{
/** Changes the length of a sound without changing its pitch, a block at a time, so that the
    output can be used while the rest is still being made.

    Use: begin; process the input in order, saying which call holds its last frames;
    retrieve the output as it becomes ready, between the process calls and after the last.
    Output frame 0 lines up with input frame 0, and exactly the output frames asked for in
    begin come out in all. Buffers are arrays of per-channel pointers. */
class TimeStretcher
{
public:
    /** The most frames one process call takes. */
    static constexpr int maxBlockFrames = 4096;

    /** What the stretch must keep best: sharp attacks and decays (a short window, fast), or
        steady tones (the longest window that still lets a preview sound at once). */
    enum class Detail
    {
        transients,
        tones
    };

    virtual ~TimeStretcher() = default;

    /** Starts a stretch of inputFrames frames into outputFrames frames, in place of any
        earlier one. */
    virtual void begin (int channels, double sampleRate, int inputFrames, int outputFrames, Detail detail) = 0;

    /** Takes the next frames of the input, at most maxBlockFrames. */
    virtual void process (const float* const* input, int frames, bool last) = 0;

    /** Writes up to frames frames of the output that is ready and returns how many; 0 when
        none is ready yet or all has been retrieved. */
    virtual int retrieve (float* const* output, int frames) = 0;
};

/** The stretcher the previews use. */
std::unique_ptr<TimeStretcher> createTimeStretcher();
}
