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

float HalfBandFilter::halved (int channel, int at) const noexcept
{
    const auto& q = queued[(size_t) channel];
    const auto& c = coefficients();
    auto sum = 0.5f * q[(size_t) at];

    for (int k = 0; k < taps; ++k)
        sum += c[(size_t) k] * (q[(size_t) (at - 2 * k - 1)] + q[(size_t) (at + 2 * k + 1)]);

    return sum;
}

float HalfBandFilter::doubled (int channel, int at, int frame) const noexcept
{
    const auto& q = queued[(size_t) channel];

    if (frame % 2 == 0)
        return q[(size_t) at];

    const auto& c = coefficients();
    float sum = 0.0f;

    for (int k = 0; k < taps; ++k)
        sum += 2.0f * c[(size_t) k] * (q[(size_t) (at - k)] + q[(size_t) (at + 1 + k)]);

    return sum;
}

float HalfBandFilter::upper (int channel, int at) const noexcept
{
    return queued[(size_t) channel][(size_t) at] - halved (channel, at);
}

long long HalfBandFilter::inputFrameOf (long long frame) const noexcept
{
    return direction == Direction::halve ? 2 * frame : direction == Direction::twice ? frame / 2 : frame;
}

int HalfBandFilter::pull (float* const* output, int frames)
{
    const auto count = std::min (std::max (frames, 0), ready());

    for (int i = 0; i < count; ++i)
    {
        const auto n = pulled + i;
        const auto centre = (int) (inputFrameOf (n) - dropped);

        for (size_t c = 0; c < queued.size(); ++c)
            output[c][i] = direction == Direction::halve ? halved ((int) c, centre)
                         : direction == Direction::twice ? doubled ((int) c, centre, (int) (n % 2))
                                                         : upper ((int) c, centre);
    }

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
