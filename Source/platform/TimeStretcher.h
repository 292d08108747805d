#pragma once

#include <functional>
#include <memory>

namespace vd
{
/** Changes the length of a sound without changing its pitch.

    Use: configure; seek over the first inputLatency() + outputLatency() x rate input frames
    (rate = input frames per output frame); one process call with the rest of the input;
    flush for the output that is still due. Output frame 0 lines up with input frame 0 of
    the seek; process consumes all its input and writes exactly the frames asked for; flush
    writes exactly the frames asked for. Buffers are arrays of per-channel pointers; input may
    also come from a reader, so that it never has to exist whole as floats. */
class TimeStretcher
{
public:
    /** Writes input frames start .. start + frames - 1 of every channel to destinations. */
    using InputReader = std::function<void (float* const* destinations, int start, int frames)>;

    TimeStretcher();
    ~TimeStretcher();

    /** Sets the channel count and the analysis block and interval, in frames. Rubber Band
        chooses its own hop, so the interval is not used. */
    void configure (int channels, int blockSamples, int intervalSamples);

    int inputLatency() const;
    int outputLatency() const;

    /** Takes the first input frames so that the output of process starts at input frame 0. */
    void outputSeek (const float* const* inputs, int inputLength);
    void outputSeek (const InputReader& read, int inputLength);

    /** Stretches the seek frames and these inputSamples frames at outputSamples / inputSamples,
        writes the first outputSamples frames and keeps the rest for flush. */
    void process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples);
    void process (const InputReader& read, int inputSamples, float* const* outputs, int outputSamples);

    /** Writes outputSamples frames of the output still due, then silence. The stretch runs
        whole in process, so the remaining output is already at process's rate; playbackRate
        is taken for the same call as a streaming stretcher. */
    void flush (float* const* outputs, int outputSamples, float playbackRate);

private:
    struct State;
    std::unique_ptr<State> state;
};
}
