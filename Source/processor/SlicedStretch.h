#pragma once

#include <functional>
#include <vector>

namespace vd
{
struct LoopFrames;
struct LoopSource;
class TimeStretcher;

/** Stretches a loop of hits into frames (whose length sets the ratio) by slices cut at its
    onsets: each slice's first 30 ms play untouched, with the hit at its new time, and
    the rest of the slice is stretched to fill the slice's new length. Where the loop slows
    down the rest is stretched from the head's end; where it speeds up, from the point that
    keeps the ratio, so that a hit no onset marks is not made late. Slices join with short
    crossfades and run round the loop's end as it repeats. Writes and publishes the frames
    in order from their first frame; true when every frame was written. */
bool stretchBySlices (const LoopSource& loop, double sampleRate, const std::vector<int>& onsets,
                      TimeStretcher& stretcher, LoopFrames& frames, const std::function<bool()>& keepGoing);
}
