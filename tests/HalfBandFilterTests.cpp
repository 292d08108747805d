#include <gtest/gtest.h>

#include "platform/HalfBandFilter.h"

#include <cmath>
#include <vector>

namespace
{
std::vector<float> sine (double hz, double rate, int frames)
{
    std::vector<float> x ((size_t) frames);

    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * 3.14159265358979323846 * hz * i / rate);

    return x;
}

/** Runs x through the filter in uneven blocks, pulling as it goes and after the end. */
std::vector<float> run (const std::vector<float>& x, vd::HalfBandFilter::Direction direction)
{
    vd::HalfBandFilter filter;
    filter.reset (1, direction);
    std::vector<float> y;
    std::vector<float> block (4096);
    float* out[] = { block.data() };

    const auto drain = [&]
    {
        while (const auto got = filter.pull (out, 1000))
            y.insert (y.end(), block.begin(), block.begin() + got);
    };

    for (size_t fed = 0; fed < x.size();)
    {
        const auto count = std::min<size_t> (777, x.size() - fed);
        const float* in[] = { x.data() + fed };
        filter.push (in, (int) count);
        fed += count;
        drain();
    }

    filter.end();
    drain();
    return y;
}

double rmsOver (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / (double) (to - from));
}
}

// Halving 96 kHz: what is heard passes unchanged and in place; what lies above 24 kHz is
// taken out rather than folded down; doubling back gives the heard band again in place.
TEST (HalfBandFilter, KeepsTheLowerBandInPlaceAndStopsTheUpper)
{
    const auto rate = 96000.0;
    const int frames = 9601;

    for (const auto hz : { 100.0, 5000.0, 19000.0 })
    {
        const auto x = sine (hz, rate, frames);
        const auto half = run (x, vd::HalfBandFilter::Direction::halve);
        ASSERT_EQ (half.size(), (size_t) (frames + 1) / 2);

        const auto back = run (half, vd::HalfBandFilter::Direction::twice);
        ASSERT_EQ (back.size(), half.size() * 2);

        for (size_t i = 200; i < half.size() - 200; ++i)
        {
            ASSERT_NEAR (half[i], x[2 * i], 0.01) << hz << " Hz, frame " << i;
            ASSERT_NEAR (back[2 * i + 1], x[2 * i + 1], 0.01) << hz << " Hz, frame " << 2 * i + 1;
        }
    }

    for (const auto hz : { 27000.0, 35000.0, 47000.0 })
    {
        const auto half = run (sine (hz, rate, frames), vd::HalfBandFilter::Direction::halve);
        EXPECT_LT (rmsOver (half, 200, half.size() - 200), 0.001) << hz << " Hz";
    }
}

// The upper band is what halving takes out: nothing of a heard tone, all of one above 27 kHz, in place.
TEST (HalfBandFilter, UpperBandIsWhatHalvingTakesOut)
{
    const auto rate = 96000.0;
    const int frames = 9600;

    for (const auto hz : { 100.0, 5000.0, 19000.0 })
    {
        const auto upper = run (sine (hz, rate, frames), vd::HalfBandFilter::Direction::upperBand);
        ASSERT_EQ (upper.size(), (size_t) frames);
        EXPECT_LT (rmsOver (upper, 200, upper.size() - 200), 0.001) << hz << " Hz";
    }

    for (const auto hz : { 27000.0, 35000.0, 47000.0 })
    {
        const auto x = sine (hz, rate, frames);
        const auto upper = run (x, vd::HalfBandFilter::Direction::upperBand);

        for (size_t i = 200; i < upper.size() - 200; ++i)
            ASSERT_NEAR (upper[i], x[i], 0.01) << hz << " Hz, frame " << i;
    }
}
