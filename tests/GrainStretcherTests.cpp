/*
 * Feeds a stretcher a second of silence holding two noise bursts, then compares levels in the
 * output with those in the input. Input goes in as blocks of 1000 frames, finished output is taken
 * after each block, and end() comes before the remaining frames are collected.
 */
#include <gtest/gtest.h>

#include "platform/GrainStretcher.h"

#include <cmath>
#include <random>
#include <vector>

// Noise bursts stretched by grains: each burst keeps its level and lands at its new time.
TEST (GrainStretcher, KeepsTheLevelOfNoiseWhereItsTimeFalls)
{
    const int inputFrames = 48000, burst = 4800, hop = 192;
    std::vector<float> input ((size_t) inputFrames, 0.0f);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const auto at : { 9600, 28800 })
        for (int i = 0; i < burst; ++i)
            input[(size_t) (at + i)] = 0.5f * noise (random);

    const auto rmsOf = [] (const std::vector<float>& x, int from, int count)
    {
        double sum = 0.0;

        for (int i = from; i < from + count; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];

        return std::sqrt (sum / count);
    };

    for (const auto ratio : { 0.6, 1.0, 2.5 })
    {
        const auto outputFrames = (int) std::lround (inputFrames * ratio);
        vd::GrainStretcher grains;
        grains.begin (1, inputFrames, outputFrames, hop);
        std::vector<float> output ((size_t) outputFrames, 0.0f);
        int done = 0;

        for (int fed = 0; fed < inputFrames; fed += 1000)
        {
            const float* in[] = { input.data() + fed };
            grains.push (in, std::min (1000, inputFrames - fed));
            // Taking no more than the space left keeps the write inside output, whatever ready()
            // reports.
            const auto count = std::min (grains.ready(), outputFrames - done);
            float* out[] = { output.data() + done };
            grains.addTo (out, count);
            done += count;
        }

        grains.end();
        float* out[] = { output.data() + done };
        grains.addTo (out, outputFrames - done);

        for (const auto at : { 9600, 28800 })
        {
            // Only the middle half is measured, away from the burst's edges. For the burst at 9600
            // and ratio 2.5 this reads 6000 frames from 27000, against 2400 input frames from
            // 10800.
            const auto from = (int) std::lround ((at + burst / 4) * ratio), count = (int) (burst / 2 * ratio);
            const auto db = 20.0 * std::log10 (rmsOf (output, from, count) / rmsOf (input, at + burst / 4, burst / 2));
            EXPECT_NEAR (db, 0.0, 1.0) << "ratio " << ratio << ", burst at " << at;
            // This window ends a quarter burst before the new start: at ratio 0.6 it covers 4320
            // to 5040, and the burst begins at 5760.
            EXPECT_LT (rmsOf (output, (int) std::lround ((at - burst / 2) * ratio), (int) (burst / 4 * ratio)), 1.0e-6)
                << "ratio " << ratio << ": nothing before the burst's new time";
        }
    }
}
