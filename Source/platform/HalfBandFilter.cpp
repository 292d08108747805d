#include "platform/HalfBandFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vd
{
namespace
{
    constexpr int taps = 24; // the odd taps on each side of the centre; every even one but it is 0
    constexpr int dropAfter = 1 << 14;

    /** The odd taps 1, 3, .. 2 x taps - 1 of a windowed (Blackman) sinc cut at a quarter of
        the higher rate, summing with the centre tap (0.5) to a gain of 1. */
    std::array<float, taps> oddTaps()
    {
        const auto pi = 3.14159265358979323846;
        std::array<double, taps> h {};
        double sum = 0.0;

        for (int k = 0; k < taps; ++k)
        {
            const auto j = 2.0 * k + 1.0;
            const auto x = pi * j / (2.0 * taps);
            h[(size_t) k] = std::sin (pi * j / 2.0) / (pi * j) * (0.42 + 0.5 * std::cos (x) + 0.08 * std::cos (2.0 * x));
            sum += 2.0 * h[(size_t) k];
        }

        std::array<float, taps> result {};

        for (int k = 0; k < taps; ++k)
            result[(size_t) k] = (float) (h[(size_t) k] * 0.5 / sum);

        return result;
    }

    const std::array<float, taps>& coefficients()
    {
        static const auto c = oddTaps();
        return c;
    }

    /** The low-passed input round centre[i x step] for i in 0 .. count - 1, tap by tap so that
        each pass is a straight loop over the frames. */
    template <int step>
    void lowPass (const float* centre, int count, float* out)
    {
        const auto& c = coefficients();

        for (int i = 0; i < count; ++i)
            out[i] = 0.5f * centre[i * step];

        for (int k = 0; k < taps; ++k)
        {
            const auto tap = c[(size_t) k];
            const auto* before = centre - 2 * k - 1;
            const auto* after = centre + 2 * k + 1;

            for (int i = 0; i < count; ++i)
                out[i] += tap * (before[i * step] + after[i * step]);
        }
    }
}

void HalfBandFilter::reset (int channels, Direction d)
{
    direction = d;
    queued.assign ((size_t) std::max (channels, 1), std::vector<float> ((size_t) lookBack(), 0.0f));
    pushed = pulled = 0;
    dropped = -lookBack();
    ended = false;
}

int HalfBandFilter::lookBack() const noexcept
{
    return direction == Direction::twice ? taps - 1 : 2 * taps - 1;
}

int HalfBandFilter::lookAhead() const noexcept
{
    return direction == Direction::twice ? taps : 2 * taps - 1;
}

void HalfBandFilter::push (const float* const* input, int frames)
{
    if (ended || frames <= 0)
        return;

    for (size_t c = 0; c < queued.size(); ++c)
        queued[c].insert (queued[c].end(), input[c], input[c] + frames);

    pushed += frames;
}

void HalfBandFilter::end()
{
    if (ended)
        return;

    for (auto& q : queued)
        q.insert (q.end(), (size_t) lookAhead(), 0.0f);

    ended = true;
}

int HalfBandFilter::ready() const noexcept
{
    // Output frame n needs input up to 2n (halving), n / 2 (doubling) or n plus lookAhead().
    const auto room = pushed + (ended ? lookAhead() : 0) - lookAhead() - 1;

    if (room < 0)
        return 0;

    const auto last = direction == Direction::halve ? room / 2 : direction == Direction::twice ? 2 * room + 1 : room;
    return (int) std::max (0LL, last + 1 - pulled);
}

void HalfBandFilter::filterBlock (int channel, long long first, int count, float* out)
{
    const auto* x = queued[(size_t) channel].data();

    if (direction == Direction::twice)
    {
        // Even output frames are the input's own; odd ones are summed from both sides.
        const auto firstEven = (int) (first % 2);
        const auto firstOdd = 1 - firstEven;
        const auto* y = x + ((first + firstOdd) / 2 - dropped); // the input frame before the first odd one

        const auto odds = (count - firstOdd + 1) / 2;
        scratch.assign ((size_t) std::max (odds, 0), 0.0f);
        auto* sums = scratch.data();
        const auto& c = coefficients();

        for (int k = 0; k < taps; ++k)
        {
            const auto tap = 2.0f * c[(size_t) k];

            for (int m = 0; m < odds; ++m)
                sums[m] += tap * (y[m - k] + y[m + 1 + k]);
        }

        for (int i = firstEven; i < count; i += 2)
            out[i] = x[(first + i) / 2 - dropped];

        for (int i = firstOdd, m = 0; i < count; i += 2, ++m)
            out[i] = sums[m];

        return;
    }

    const auto* centre = x + (first * (direction == Direction::halve ? 2 : 1) - dropped);

    if (direction == Direction::halve)
    {
        lowPass<2> (centre, count, out);
    }
    else
    {
        lowPass<1> (centre, count, out);

        for (int i = 0; i < count; ++i)
            out[i] = centre[i] - out[i];
    }
}

long long HalfBandFilter::inputFrameOf (long long frame) const noexcept
{
    return direction == Direction::halve ? 2 * frame : direction == Direction::twice ? frame / 2 : frame;
}

int HalfBandFilter::pull (float* const* output, int frames)
{
    const auto count = std::min (std::max (frames, 0), ready());

    for (size_t c = 0; c < queued.size(); ++c)
        filterBlock ((int) c, pulled, count, output[c]);

    pulled += count;

    // Frames no output still to come reads are let go now and then.
    const auto needed = inputFrameOf (pulled) - lookBack();

    if (needed - dropped >= dropAfter)
    {
        for (auto& q : queued)
            q.erase (q.begin(), q.begin() + (long) (needed - dropped));

        dropped = needed;
    }

    return count;
}
}
