#include "platform/GrainStretcher.h"

#include <algorithm>
#include <cmath>

namespace vd
{
namespace
{
    constexpr long long dropAfter = 1 << 15;
}

void GrainStretcher::begin (int channels, int inputFrames, int outputFrames, int hopFrames)
{
    hop = std::max (hopFrames, 1);
    inputPerOutput = outputFrames > 0 ? (double) std::max (inputFrames, 0) / outputFrames : 1.0;
    queued.assign ((size_t) std::max (channels, 1), {});
    pushed = dropped = done = 0;
    ended = false;

    // A sine rising over one hop and falling over the next: the squares of two grains that
    // overlap sum to 1, so uncorrelated grains keep the level. Grains that read the same
    // frames (no stretch) are not windowed at all.
    window.resize ((size_t) (2 * hop));

    for (int j = 0; j < 2 * hop; ++j)
        window[(size_t) j] = (float) std::sin (3.14159265358979323846 * (j + 0.5) / (2.0 * hop));
}

void GrainStretcher::push (const float* const* input, int frames)
{
    if (ended || frames <= 0)
        return;

    for (size_t c = 0; c < queued.size(); ++c)
        queued[c].insert (queued[c].end(), input[c], input[c] + frames);

    pushed += frames;
}

void GrainStretcher::end()
{
    ended = true;
}

long long GrainStretcher::sourceOf (long long grain) const noexcept
{
    // Grain g is centred on output frame g x hop and read round the input frame that lands there.
    return std::llround ((double) (grain * hop) * inputPerOutput);
}

float GrainStretcher::sampleAt (int channel, long long frame) const noexcept
{
    const auto at = frame - dropped;
    const auto& q = queued[(size_t) channel];
    return at >= 0 && at < (long long) q.size() ? q[(size_t) at] : 0.0f;
}

int GrainStretcher::ready() const noexcept
{
    if (ended)
        return 1 << 30;

    // Output frame n is made of grains n / hop and n / hop + 1; the later reads up to hop frames past its source.
    auto n = done;

    while (sourceOf (n / hop + 1) + hop <= pushed)
        n = (n / hop + 1) * hop;

    return (int) std::min<long long> (n - done, 1 << 30);
}

void GrainStretcher::addTo (float* const* output, int frames)
{
    // One hop at a time: each output frame is the falling half of one grain and the rising half of the next.
    for (int i = 0; i < frames;)
    {
        const auto n = done + i;
        const auto first = n / hop;
        const auto offset = (int) (n - first * hop);
        const auto count = std::min (frames - i, hop - offset);
        const auto from = sourceOf (first) + offset, next = sourceOf (first + 1) + offset - hop;
        const auto* falling = window.data() + hop + offset;
        const auto* rising = window.data() + offset;

        for (size_t c = 0; c < queued.size(); ++c)
        {
            auto* out = output[c] + i;

            if (next == from) // both grains read the same frames: the input as it is
                for (int j = 0; j < count; ++j)
                    out[j] += sampleAt ((int) c, from + j);
            else
                for (int j = 0; j < count; ++j)
                    out[j] += falling[j] * sampleAt ((int) c, from + j) + rising[j] * sampleAt ((int) c, next + j);
        }

        i += count;
    }

    done += frames;

    if (const auto needed = sourceOf (done / hop) - hop; needed - dropped >= dropAfter)
    {
        for (auto& q : queued)
            q.erase (q.begin(), q.begin() + (long) std::min<long long> (needed - dropped, (long long) q.size()));

        dropped = needed;
    }
}
}
