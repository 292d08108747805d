#include "processor/LoopOnsets.h"

#include "processor/LoopSource.h"

#include <algorithm>
#include <cmath>

namespace vd
{
namespace
{
    constexpr double hopSeconds = 0.001;
    constexpr int windowHops = 2;           // the energy window: 2 ms
    constexpr int backgroundFrom = 12;      // the level before a hop: hops 12 .. 3 before it
    constexpr int backgroundTo = 3;
    constexpr double riseFactor = 4.0;      // 6 dB
    constexpr double floorShare = 1.0e-6;   // -60 dB of the loudest window
    constexpr double liftHz = 1000.0;       // differences count as much as the signal from here up
    constexpr int chunkFrames = 1 << 16;

    constexpr double smoothHz = 8000.0;     // the lifted band is smoothed above this, alike at every rate

    int wrap (int i, int n) noexcept { return ((i % n) + n) % n; }

    /** The attack band of a signal: smoothed twice at smoothHz, then its first difference,
        scaled to count as much as the signal at liftHz. Hits start in it as a jump, held tones
        and low bodies barely show. */
    class AttackBand
    {
    public:
        explicit AttackBand (double sampleRate)
            : smooth (1.0 - std::exp (-juce::MathConstants<double>::twoPi * smoothHz / sampleRate)),
              lift (sampleRate / (juce::MathConstants<double>::twoPi * liftHz))
        {
        }

        /** Runs the band over count samples of x, writing to out; starts from rest at x[0]. */
        void run (const float* x, int count, float* out) const
        {
            double a = x[0], b = x[0], previous = x[0];

            for (int i = 0; i < count; ++i)
            {
                a += smooth * (x[i] - a);
                b += smooth * (a - b);
                out[i] = (float) ((b - previous) * lift);
                previous = b;
            }
        }

    private:
        const double smooth, lift;
    };

    /** Per hop, the energy of the signal and of its attack band, round the loop. */
    struct HopEnergies
    {
        std::vector<double> signal, attack;
    };

    HopEnergies hopEnergies (const LoopSource& loop, double sampleRate, int hop)
    {
        const auto hops = (loop.frames + hop - 1) / hop;
        const AttackBand band (sampleRate);
        const auto settle = juce::jmin (64, loop.frames);
        HopEnergies energies { std::vector<double> ((size_t) hops, 0.0), std::vector<double> ((size_t) hops, 0.0) };
        juce::AudioBuffer<float> chunk (loop.channels, chunkFrames + settle);
        std::vector<float> attack ((size_t) (chunkFrames + settle));

        for (int start = 0; start < loop.frames; start += chunkFrames)
        {
            const auto count = juce::jmin (chunkFrames, loop.frames - start);
            readRound (loop, start - settle, count + settle, chunk); // with frames before, for the band to settle

            for (int c = 0; c < loop.channels; ++c)
            {
                const auto* x = chunk.getReadPointer (c);
                band.run (x, count + settle, attack.data());

                for (int i = 0; i < count; ++i)
                {
                    const auto v = (double) x[i + settle], d = (double) attack[(size_t) (i + settle)];
                    const auto k = (size_t) ((start + i) / hop);
                    energies.signal[k] += v * v;
                    energies.attack[k] += d * d;
                }
            }
        }

        return energies;
    }

    /** The loudest attack band of all channels at each frame start .. start + count - 1, round the loop. */
    std::vector<float> attackEnvelope (const LoopSource& loop, double sampleRate, int start, int count)
    {
        const auto settle = 64;
        juce::AudioBuffer<float> samples (loop.channels, count + settle);
        readRound (loop, start - settle, count + settle, samples);
        const AttackBand band (sampleRate);
        std::vector<float> attack ((size_t) (count + settle)), env ((size_t) count, 0.0f);

        for (int c = 0; c < loop.channels; ++c)
        {
            band.run (samples.getReadPointer (c), count + settle, attack.data());

            for (int i = 0; i < count; ++i)
                env[(size_t) i] = std::max (env[(size_t) i], std::abs (attack[(size_t) (i + settle)]));
        }

        return env;
    }

    /** The first frame of the hit found rising in hop k: the first sample of the attack band
        from 3 hops before to 4 after that rises halfway from the peak of the 9 hops before to
        the hit's peak. */
    int refineOnset (const LoopSource& loop, double sampleRate, int k, int hop)
    {
        const auto start = (k - backgroundFrom) * hop;
        const auto env = attackEnvelope (loop, sampleRate, start, (backgroundFrom + 4) * hop);
        const auto searchFrom = (size_t) ((backgroundFrom - backgroundTo) * hop);
        const auto hitFrom = (size_t) (backgroundFrom * hop);

        const auto before = *std::max_element (env.begin(), env.begin() + (long) searchFrom);
        const auto hitPeak = *std::max_element (env.begin() + (long) hitFrom, env.end());
        const auto threshold = before + 0.5f * (hitPeak - before);

        for (auto i = searchFrom; i < env.size(); ++i)
            if (env[i] > threshold)
                return wrap (start + (int) i, loop.frames);

        return wrap (k * hop, loop.frames);
    }
}

bool LoopOnsets::isPercussive() const noexcept
{
    return ! frames.empty() && attackShare >= percussiveShare;
}

LoopOnsets findLoopOnsets (const LoopSource& loop, double sampleRate)
{
    LoopOnsets onsets;

    if (loop.frames <= 0 || loop.channels <= 0 || sampleRate <= 0.0)
        return onsets;

    const auto hop = juce::jmax (1, juce::roundToInt (sampleRate * hopSeconds));
    const auto energies = hopEnergies (loop, sampleRate, hop);
    const auto& hopEnergy = energies.attack;
    const auto hops = (int) hopEnergy.size();
    std::vector<double> energy ((size_t) hops);

    for (int k = 0; k < hops; ++k)
        for (int j = 0; j < windowHops; ++j)
            energy[(size_t) k] += hopEnergy[(size_t) wrap (k + j, hops)];

    const auto backgroundOf = [&] (int k)
    {
        double sum = 0.0;

        for (int j = backgroundTo; j <= backgroundFrom; ++j)
            sum += energy[(size_t) wrap (k - j, hops)];

        return sum / (backgroundFrom - backgroundTo + 1);
    };

    const auto loudest = *std::max_element (energy.begin(), energy.end());
    const auto floor = loudest * floorShare;
    const auto gapHops = (int) std::ceil (LoopOnsets::minimumGapSeconds / hopSeconds);
    std::vector<int> risingHops;

    for (int k = 0; k < hops; ++k)
    {
        if (energy[(size_t) k] > floor && energy[(size_t) k] > riseFactor * backgroundOf (k))
        {
            risingHops.push_back (k);
            k += gapHops - 1;
        }
    }

    // Round the loop's end: the last rise may fall within the gap of the first.
    if (risingHops.size() > 1 && risingHops.back() + gapHops > risingHops.front() + hops)
        risingHops.pop_back();

    double attacks = 0.0;
    const auto attackHops = (int) std::round (LoopOnsets::attackSeconds / hopSeconds);

    const auto& signal = energies.signal;

    for (size_t n = 0; n < risingHops.size(); ++n)
    {
        const auto k = risingHops[n];
        const auto next = n + 1 < risingHops.size() ? risingHops[n + 1] : risingHops.front() + hops;
        const auto length = std::min (attackHops, next - k);
        double background = 0.0;

        for (int j = backgroundTo; j <= backgroundFrom; ++j)
            background += signal[(size_t) wrap (k - j, hops)] / (backgroundFrom - backgroundTo + 1);

        for (int j = 0; j < length; ++j)
            attacks += std::max (0.0, signal[(size_t) wrap (k + j, hops)] - background);

        onsets.frames.push_back (refineOnset (loop, sampleRate, k, hop));
    }

    double total = 0.0;

    for (const auto e : signal)
        total += e;

    onsets.attackShare = total > 0.0 ? attacks / total : 0.0;
    std::sort (onsets.frames.begin(), onsets.frames.end());
    return onsets;
}
}
