#pragma once

#include <vector>

namespace vd
{
/** Stretches a sound by overlapping short grains of it, each read from where its time falls
    in the input, a block at a time. It keeps the level of noise-like sound over time, not
    its phase: it is for a band that is not heard but should keep its energy. Output frame 0
    lines up with input frame 0; input before the first frame and after the last is silence. */
class GrainStretcher
{
public:
    /** Starts a stretch of inputFrames frames into outputFrames frames with grains
        overlapping by half, each 2 x hopFrames long. */
    void begin (int channels, int inputFrames, int outputFrames, int hopFrames);

    /** Takes the next frames of the input. */
    void push (const float* const* input, int frames);

    /** Says that no more input follows. */
    void end();

    /** Frames of the output the input so far makes ready and not yet taken. */
    int ready() const noexcept;

    /** Adds the next frames of the output (at most ready()) to output. */
    void addTo (float* const* output, int frames);

private:
    long long sourceOf (long long grain) const noexcept;
    float sampleAt (int channel, long long frame) const noexcept;

    std::vector<std::vector<float>> queued; // per channel, from input frame dropped on
    std::vector<float> window;
    long long pushed = 0, dropped = 0, done = 0;
    int hop = 1;
    double inputPerOutput = 1.0;
    bool ended = false;
};
}
