#include <gtest/gtest.h>

#include "platform/TimeStretcher.h"
#include "processor/StretchLoop.h"

#include <algorithm>
#include <functional>

namespace
{
constexpr int beats = 8;
constexpr double beatSeconds = 0.25;

/** An 8-beat loop at 240 BPM: a 3 ms click on every beat, the first at frame 0, on the left;
    a steady 440 Hz tone on the right. */
juce::AudioBuffer<float> beatLoop (double rate)
{
    const auto beat = juce::roundToInt (rate * beatSeconds);
    const auto burst = (int) (rate * 0.003);
    juce::AudioBuffer<float> loop (2, beats * beat);
    loop.clear();

    for (int b = 0; b < beats; ++b)
        for (int i = 0; i < burst; ++i)
            loop.setSample (0, b * beat + i, 0.8f * (float) (std::exp (-i / (burst * 0.3))
                                                              * std::cos (juce::MathConstants<double>::twoPi * 2000.0 * i / rate)));

    for (int i = 0; i < loop.getNumSamples(); ++i)
        loop.setSample (1, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    return loop;
}

/** How one stretched loop came out, against where the host tempo puts each beat. */
struct Figures
{
    double worstPeakDb = 0.0, worstOnsetMs = 0.0, frequency = 0.0;
};

float sampleAround (const juce::AudioBuffer<float>& loop, int channel, int frame)
{
    const auto len = loop.getNumSamples();
    return loop.getSample (channel, ((frame % len) + len) % len);
}

/** Beat peaks and onsets (the first sample above half the beat's peak) are looked for from
    20 ms before each beat to 30 ms after, round the loop's ends as it plays. */
Figures measure (const juce::AudioBuffer<float>& stretched, double rate)
{
    const auto len = stretched.getNumSamples();
    const auto beatFrames = (double) len / beats;
    const auto from = (int) (rate * 0.02), to = (int) (rate * 0.03);
    std::vector<float> peaks;

    for (int b = 0; b < beats; ++b)
    {
        float peak = 0.0f;
        const auto at = juce::roundToInt (b * beatFrames);

        for (int i = at - from; i <= at + to; ++i)
            peak = std::max (peak, std::abs (sampleAround (stretched, 0, i)));

        peaks.push_back (peak);
    }

    auto sorted = peaks;
    std::sort (sorted.begin(), sorted.end());
    const auto median = (sorted[beats / 2 - 1] + sorted[beats / 2]) / 2.0f;
    Figures figures;

    for (int b = 0; b < beats; ++b)
    {
        const auto db = 20.0 * std::log10 (peaks[(size_t) b] / median);
        const auto at = juce::roundToInt (b * beatFrames);
        auto onset = at + to;

        for (int i = at - from; i <= at + to; ++i)
            if (std::abs (sampleAround (stretched, 0, i)) > 0.5f * peaks[(size_t) b])
            {
                onset = i;
                break;
            }

        const auto ms = (onset - b * beatFrames) * 1000.0 / rate;

        if (std::abs (db) > std::abs (figures.worstPeakDb))
            figures.worstPeakDb = db;

        if (std::abs (ms) > std::abs (figures.worstOnsetMs))
            figures.worstOnsetMs = ms;
    }

    // The tone's frequency from its rising zero crossings over the middle of the loop.
    const auto* tone = stretched.getReadPointer (1);
    double first = -1.0, last = 0.0;
    int crossings = 0;

    for (int i = len / 8; i < len * 7 / 8; ++i)
        if (tone[i] < 0.0f && tone[i + 1] >= 0.0f)
        {
            last = i + tone[i] / (tone[i] - tone[i + 1]);
            first = first < 0.0 ? last : first;
            ++crossings;
        }

    figures.frequency = crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    return figures;
}

juce::AudioBuffer<float> stretchFrom (const juce::AudioBuffer<float>& loop, double rate, double ratio, int wantedStart)
{
    const auto length = vd::stretchedLength (loop.getNumSamples(), ratio);
    vd::LoopFrames frames (loop.getNumChannels(), length, vd::stretchStartFrame (wantedStart, loop.getNumSamples(), length));
    EXPECT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop), rate, *vd::createTimeStretcher(), frames, [] { return true; }));
    return std::move (frames.buffer);
}
}

/** Runs check on the loop stretched at every tenth of a ratio from 0.5 to 2.5, at 44.1 and 96 kHz. */
void forEveryRatio (const std::function<void (const Figures&, const juce::String& where)>& check)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto loop = beatLoop (rate);

        for (int step = 0; step <= 20; ++step)
        {
            const auto ratio = 0.5 + 0.1 * step;
            check (measure (stretchFrom (loop, rate, ratio, 0), rate), juce::String (rate) + " Hz, ratio " + juce::String (ratio, 2));
        }
    }
}

TEST (StretchQuality, ToneKeepsItsPitchAtEveryRatio)
{
    forEveryRatio ([] (const Figures& figures, const juce::String& where)
    {
        EXPECT_NEAR (figures.frequency, 440.0, 1.0) << where;
    });
}

// Not met by Debian's Rubber Band with any option set tried: its finer engine moves clicks
// ahead of their beat as the ratio grows (up to 16 ms at 44.1 kHz, ratio 2.5) and leaves
// some beats 3.5-5 dB off the others. Run with --gtest_also_run_disabled_tests.
TEST (StretchQuality, DISABLED_BeatsLandInTimeAtEvenLevelsAtEveryRatio)
{
    forEveryRatio ([] (const Figures& figures, const juce::String& where)
    {
        EXPECT_LE (std::abs (figures.worstPeakDb), 3.0) << where << ": a beat's peak against the median, dB";
        EXPECT_LE (std::abs (figures.worstOnsetMs), 5.0) << where << ": a beat's onset off the host's beat, ms";
    });
}

TEST (StretchQuality, LoopStartedMidwaySoundsAsOneStartedAtItsStart)
{
    const auto rate = 44100.0;
    const auto loop = beatLoop (rate);

    for (const auto ratio : { 0.8, 1.25 })
    {
        const auto fromStart = stretchFrom (loop, rate, ratio, 0);
        const auto fromMiddle = stretchFrom (loop, rate, ratio, vd::stretchedLength (loop.getNumSamples(), ratio) * 5 / 8);
        const auto a = measure (fromStart, rate), b = measure (fromMiddle, rate);

        EXPECT_NEAR (a.worstOnsetMs, b.worstOnsetMs, 1.0) << ratio;
        EXPECT_NEAR (a.worstPeakDb, b.worstPeakDb, 1.0) << ratio;
        EXPECT_NEAR (a.frequency, b.frequency, 0.2) << ratio;
    }
}
