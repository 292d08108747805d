#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** Synthesised loops for stretch tests and benchmarks: 16 steps of 100 ms (a bar of
    sixteenths at 150 BPM), every hit at a known frame. */
namespace vdloops
{
constexpr int steps = 16;
constexpr double stepSeconds = 0.1;

struct Loop
{
    juce::AudioBuffer<float> samples;
    std::vector<int> hits; // the first frame of every hit, ascending
};

inline int stepFrames (double rate) { return juce::roundToInt (rate * stepSeconds); }

inline double twoPi() { return juce::MathConstants<double>::twoPi; }

/** Adds a sound made by value (seconds since its start) from frame at on, round the loop's end. */
template <typename Value>
void addSound (juce::AudioBuffer<float>& loop, int channel, int at, double seconds, double rate, Value value)
{
    const auto len = loop.getNumSamples();

    for (int i = 0; i < juce::roundToInt (seconds * rate); ++i)
        loop.addSample (channel, (at + i) % len, (float) value (i / rate));
}

inline void kick (juce::AudioBuffer<float>& loop, int at, double rate, float level)
{
    for (int c = 0; c < loop.getNumChannels(); ++c)
        addSound (loop, c, at, 0.5, rate, [level] (double t)
        {
            // A falling pitch starting at its peak: the beater's click, then the body.
            const auto phase = twoPi() * (45.0 * t + (120.0 - 45.0) * 0.03 * (1.0 - std::exp (-t / 0.03)));
            return level * std::cos (phase) * std::exp (-t / 0.07);
        });
}

/** Noise from a fixed seed, high-passed by a first difference when bright. */
template <typename Envelope>
void noise (juce::AudioBuffer<float>& loop, int at, double rate, float level, int seed, bool bright, Envelope envelope)
{
    for (int c = 0; c < loop.getNumChannels(); ++c)
    {
        juce::Random random (seed + 17 * c);
        float previous = 0.0f;
        addSound (loop, c, at, 0.4, rate, [&] (double t)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            const auto sample = bright ? (white - previous) * 0.5f : white;
            previous = white;
            return level * sample * envelope (t);
        });
    }
}

inline void snare (juce::AudioBuffer<float>& loop, int at, double rate, float level, int seed)
{
    noise (loop, at, rate, level * 0.8f, seed, false, [] (double t) { return std::exp (-t / 0.05); });

    for (int c = 0; c < loop.getNumChannels(); ++c)
        addSound (loop, c, at, 0.3, rate, [level] (double t) { return level * 0.6 * std::sin (twoPi() * 185.0 * t + 1.2) * std::exp (-t / 0.04); });
}

inline void hat (juce::AudioBuffer<float>& loop, int at, double rate, float level, int seed)
{
    noise (loop, at, rate, level, seed, true, [] (double t) { return std::exp (-t / 0.012); });
}

/** A dense reverb (velvet noise: sparse signed taps, decaying, from 8 ms on) over one pass
    of the loop, its tail running round the loop's end; wet about 10 dB under the dry. */
inline void addReverb (juce::AudioBuffer<float>& loop, double rate)
{
    const auto dry = loop;
    const auto len = loop.getNumSamples();
    juce::Random random (99);
    const auto tapsPerSecond = 2000.0;

    for (double t = 0.008; t < 0.9; t += (0.5 + random.nextDouble()) / tapsPerSecond)
    {
        const auto delay = juce::roundToInt (t * rate);
        const auto gain = (random.nextBool() ? 0.026f : -0.026f) * (float) std::exp (-t / 0.15);

        for (int c = 0; c < loop.getNumChannels(); ++c)
        {
            const auto* in = dry.getReadPointer (c);
            auto* out = loop.getWritePointer (c);

            for (int i = 0; i < len; ++i)
                out[(i + delay) % len] += gain * in[i];
        }
    }
}

/** Kick, snare and hats with soft hats and a ghost note between the loud hits. */
inline Loop drumLoop (double rate, bool reverb)
{
    const auto step = stepFrames (rate);
    Loop loop { juce::AudioBuffer<float> (2, steps * step), {} };
    loop.samples.clear();

    const auto at = [&] (int s) { loop.hits.push_back (s * step); return s * step; };

    kick (loop.samples, at (0), rate, 0.6f);
    hat (loop.samples, 0, rate, 0.2f, 1);
    hat (loop.samples, at (2), rate, 0.22f, 2);
    hat (loop.samples, at (3), rate, 0.05f, 3);   // soft
    snare (loop.samples, at (4), rate, 0.5f, 4);
    hat (loop.samples, at (6), rate, 0.2f, 5);
    snare (loop.samples, at (7), rate, 0.06f, 6); // ghost
    kick (loop.samples, at (8), rate, 0.6f);
    hat (loop.samples, 8 * step, rate, 0.2f, 7);
    kick (loop.samples, at (10), rate, 0.5f);
    snare (loop.samples, at (12), rate, 0.5f, 8);
    hat (loop.samples, at (14), rate, 0.22f, 9);
    hat (loop.samples, at (15), rate, 0.05f, 10); // soft

    if (reverb)
        addReverb (loop.samples, rate);

    return loop;
}

/** A steady 440 Hz tone. */
inline void tone (juce::AudioBuffer<float>& loop, int channel, double rate, float level)
{
    for (int i = 0; i < loop.getNumSamples(); ++i)
        loop.addSample (channel, i, level * (float) std::sin (twoPi() * 440.0 * i / rate));
}

/** A note of a few harmonics with a 3 ms attack and a slow decay, held for seconds. */
inline void note (juce::AudioBuffer<float>& loop, int channel, int at, double rate, double hz, float level, int harmonics, double seconds)
{
    addSound (loop, channel, at, seconds, rate, [=] (double t)
    {
        double v = 0.0;

        for (int h = 1; h <= harmonics; ++h)
            v += std::sin (twoPi() * hz * h * t) / h;

        const auto attack = std::min (1.0, t / 0.003);
        const auto release = std::min (1.0, (seconds - t) / 0.01);
        return level * v * attack * release * std::exp (-t / 0.8);
    });
}

/** How long before the next note a note has faded out. */
constexpr double detached = 0.04;

/** Chords on the left (a new one every 4 steps), the 440 Hz tone on the right. */
inline Loop chordLoop (double rate)
{
    const auto step = stepFrames (rate);
    Loop loop { juce::AudioBuffer<float> (2, steps * step), {} };
    loop.samples.clear();
    const double chords[4][3] = { { 261.6, 329.6, 392.0 }, { 220.0, 261.6, 329.6 }, { 174.6, 220.0, 261.6 }, { 196.0, 246.9, 293.7 } };

    for (int n = 0; n < 4; ++n)
    {
        loop.hits.push_back (n * 4 * step);

        for (const auto hz : chords[n])
            note (loop.samples, 0, n * 4 * step, rate, hz, 0.15f, 3, 4 * stepSeconds - detached);
    }

    tone (loop.samples, 1, rate, 0.5f);
    return loop;
}

/** A bass line of eighths on the left, the 440 Hz tone on the right. */
inline Loop bassLoop (double rate)
{
    const auto step = stepFrames (rate);
    Loop loop { juce::AudioBuffer<float> (2, steps * step), {} };
    loop.samples.clear();
    const double line[8] = { 55.0, 55.0, 82.4, 73.4, 65.4, 65.4, 98.0, 82.4 };

    for (int n = 0; n < 8; ++n)
    {
        loop.hits.push_back (n * 2 * step);
        note (loop.samples, 0, n * 2 * step, rate, line[n], 0.35f, 6, 2 * stepSeconds - detached);
    }

    tone (loop.samples, 1, rate, 0.5f);
    return loop;
}

/** A held pad (three notes, no attack of their own) with the drum loop under it on the left,
    the 440 Hz tone on the right. */
inline Loop drumsUnderPadLoop (double rate)
{
    auto loop = drumLoop (rate, false);
    loop.samples.clear (1, 0, loop.samples.getNumSamples());

    for (const auto hz : { 220.0, 277.5, 330.0 }) // whole cycles in the loop, so it joins up
        for (int i = 0; i < loop.samples.getNumSamples(); ++i)
            loop.samples.addSample (0, i, 0.12f * (float) std::sin (twoPi() * hz * i / rate));

    tone (loop.samples, 1, rate, 0.5f);
    return loop;
}
}
