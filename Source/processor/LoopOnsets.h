#pragma once

#include <vector>

namespace vd
{
struct LoopSource;

/** Where the hits of a loop begin, and how much of its energy they bring in. */
struct LoopOnsets
{
    /** The first frame of each hit, ascending, at least minimumGapSeconds apart round the
        loop's ends. */
    std::vector<int> frames;

    /** The share of the loop's energy that arrives in the hits' attacks: in the
        attackSeconds after each onset (or up to the next one), above the level just before
        it. */
    double attackShare = 0.0;

    /** Whether the loop is made of hits: the attacks bring in at least percussiveShare of
        its energy. Such a loop is stretched by slices, anything else as a whole. */
    bool isPercussive() const noexcept;

    static constexpr double minimumGapSeconds = 0.04;
    static constexpr double attackSeconds = 0.1;
    static constexpr double percussiveShare = 0.5;
};

/** Finds the onsets of the loop: where the energy of its attack band (its steps from sample
    to sample, smoothed above 8 kHz) over 2 ms rises to 4 times its mean over the 10 ms
    before (and above -60 dB of the loudest), refined to the first sample rising halfway from
    what came before to the hit's peak. */
LoopOnsets findLoopOnsets (const LoopSource& loop, double sampleRate);
}
