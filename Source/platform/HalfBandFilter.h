#pragma once

#include <vector>

namespace vd
{
/** Halves or doubles the rate of a signal with a linear-phase half-band filter (flat to
    0.44 of the lower rate, more than 60 dB down from 0.56), or keeps only what that filter
    takes out, a block at a time, without delay: frame n at the lower rate lines up with
    frame 2n at the higher. The frames before the first are taken as silence, and so are
    those after the last once the stream is ended. */
class HalfBandFilter
{
public:
    enum class Direction
    {
        halve,
        twice,
        upperBand // the same rate, less what halving keeps
    };

    /** Starts a new stream of channels (1..8) in place of any earlier one. */
    void reset (int channels, Direction direction);

    /** Takes the next frames of the input. */
    void push (const float* const* input, int frames);

    /** Says that no more input follows, so that the frames that wait for what comes after
        it can be written. */
    void end();

    /** Writes up to frames frames of the output that the input so far makes ready and
        returns how many. */
    int pull (float* const* output, int frames);

    /** Frames of the output made ready but not yet pulled. */
    int ready() const noexcept;

private:
    int lookBack() const noexcept;
    int lookAhead() const noexcept;
    void filterBlock (int channel, long long firstFrame, int count, float* output);
    long long inputFrameOf (long long outputFrame) const noexcept;

    Direction direction = Direction::halve;
    std::vector<float> scratch;
    std::vector<std::vector<float>> queued; // per channel, from lookBack() frames before the next output on
    long long pushed = 0, pulled = 0;       // input frames taken, output frames written
    long long dropped = 0;                  // input frames no longer queued
    bool ended = false;
};
}
