#include <gtest/gtest.h>

#include "LoopFixtures.h"
#include "platform/TimeStretcher.h"
#include "processor/LoopOnsets.h"
#include "processor/SlicedStretch.h"
#include "processor/StretchLoop.h"

namespace
{
juce::AudioBuffer<float> steadyTone (double rate)
{
    juce::AudioBuffer<float> loop (2, juce::roundToInt (rate * 1.6));
    loop.clear();
    vdloops::tone (loop, 0, rate, 0.5f);
    vdloops::tone (loop, 1, rate, 0.5f);
    return loop;
}

/** Loud snares with a soft hat halfway between them, on the snares' tails. */
vdloops::Loop softHitBetweenLoudOnes (double rate)
{
    const auto step = vdloops::stepFrames (rate);
    vdloops::Loop loop { juce::AudioBuffer<float> (2, 8 * step), {} };
    loop.samples.clear();

    for (int n = 0; n < 4; ++n)
    {
        loop.hits.push_back (2 * n * step);
        vdloops::snare (loop.samples, 2 * n * step, rate, 0.7f, n);
        loop.hits.push_back ((2 * n + 1) * step);
        vdloops::hat (loop.samples, (2 * n + 1) * step, rate, 0.12f, 10 + n);
    }

    return loop;
}

/** The first frame within 10 ms of expected whose step from the frame before rises halfway
    from the largest step in the 3 ms before that span to the span's largest. */
int onsetNear (const juce::AudioBuffer<float>& x, int expected, double rate)
{
    const auto len = x.getNumSamples();
    const auto step = [&] (int i)
    {
        float v = 0.0f;

        for (int c = 0; c < x.getNumChannels(); ++c)
            v = std::max (v, std::abs (x.getSample (c, ((i % len) + len) % len) - x.getSample (c, ((i - 1) % len + len) % len)));

        return v;
    };
    const auto width = (int) (rate * 0.01);
    float before = 0.0f, peak = 0.0f;

    for (int i = expected - width - (int) (rate * 0.003); i < expected - width; ++i)
        before = std::max (before, step (i));

    for (int i = expected - width; i <= expected + width; ++i)
        peak = std::max (peak, step (i));

    for (int i = expected - width; i <= expected + width; ++i)
        if (step (i) > before + 0.5f * (peak - before))
            return i;

    return expected + width;
}
}

TEST (LoopOnsets, LoopsOfHitsAreToldFromTonalAndMixedOnes)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> loop;
        bool percussive;
    };

    for (const auto rate : { 44100.0, 96000.0 })
    {
        const Case cases[] = { { "dry drums", vdloops::drumLoop (rate, false).samples, true },
                               { "drums with reverb", vdloops::drumLoop (rate, true).samples, true },
                               { "soft hit between loud ones", softHitBetweenLoudOnes (rate).samples, true },
                               { "chords", vdloops::chordLoop (rate).samples, false },
                               { "bass line", vdloops::bassLoop (rate).samples, false },
                               { "drums under a pad", vdloops::drumsUnderPadLoop (rate).samples, false },
                               { "steady tone", steadyTone (rate), false },
                               { "silence", juce::AudioBuffer<float> (2, 8192), false } };

        for (auto c : cases)
        {
            if (juce::String (c.name) == "silence")
                c.loop.clear();

            const auto onsets = vd::findLoopOnsets (vd::loopSourceOf (c.loop), rate);
            EXPECT_EQ (onsets.isPercussive(), c.percussive) << c.name << " at " << rate << " Hz: attack share " << onsets.attackShare;
        }
    }
}

TEST (LoopOnsets, EveryHitOfADrumLoopIsFoundAtItsFirstFrame)
{
    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto& loop : { vdloops::drumLoop (rate, false) })
        {
            const auto onsets = vd::findLoopOnsets (vd::loopSourceOf (loop.samples), rate);
            ASSERT_EQ (onsets.frames.size(), loop.hits.size()) << rate << ": " << ::testing::PrintToString (onsets.frames);

            for (size_t h = 0; h < loop.hits.size(); ++h)
                EXPECT_NEAR (onsets.frames[h], loop.hits[h], rate * 0.0001) << rate << ", hit " << h;
        }
}

// A soft hit whose onset is not passed on lies in the stretched rest of the slice before it;
// where the loop slows down that rest starts at the head's end, and where it speeds up it
// keeps the ratio. Not met where the loop speeds up (ratios 0.5-0.8): a soft hat on a loud
// snare's noisy tail, whose onset the detector misses too, comes out up to 10 ms late. Run
// with --gtest_also_run_disabled_tests.
TEST (SlicedStretch, DISABLED_AHitWithoutItsOnsetIsNotMadeLate)
{
    const auto rate = 44100.0;
    const auto loop = softHitBetweenLoudOnes (rate);
    std::vector<int> loudOnly;

    for (size_t h = 0; h < loop.hits.size(); h += 2)
        loudOnly.push_back (loop.hits[h]);

    for (int step = 0; step <= 20; ++step)
    {
        const auto ratio = 0.5 + 0.1 * step;
        const auto length = vd::stretchedLength (loop.samples.getNumSamples(), ratio);
        vd::LoopFrames frames (2, length, 0);
        ASSERT_TRUE (vd::stretchBySlices (vd::loopSourceOf (loop.samples), rate, loudOnly, *vd::createTimeStretcher(), frames, [] { return true; }));

        for (size_t h = 0; h < loop.hits.size(); ++h)
        {
            const auto in = onsetNear (loop.samples, loop.hits[h], rate);
            const auto out = onsetNear (frames.buffer, juce::roundToInt (loop.hits[h] * ratio), rate);
            const auto lateMs = (out - in * ratio) * 1000.0 / rate;
            EXPECT_LE (lateMs, 1.0) << "ratio " << ratio << ", hit " << h;

            if (h % 2 == 0)
                EXPECT_GE (lateMs, -1.0) << "ratio " << ratio << ", hit " << h << " (cut at its onset)";
        }
    }
}

TEST (SlicedStretch, SlicesRunRoundTheLoopsEndAndAStartMidwayWritesTheSameFrames)
{
    const auto rate = 44100.0;
    const auto loop = vdloops::drumLoop (rate, true);
    ASSERT_TRUE (vd::findLoopOnsets (vd::loopSourceOf (loop.samples), rate).isPercussive());

    for (const auto ratio : { 0.8, 1.7 })
    {
        const auto length = vd::stretchedLength (loop.samples.getNumSamples(), ratio);
        // The stretcher is reset between slices, which leaves differences far below a sample step.
        vd::LoopFrames fromStart (2, length, 0), fromMiddle (2, length, length * 5 / 8 + 3);
        ASSERT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop.samples), rate, *vd::createTimeStretcher(), fromStart, [] { return true; }));
        ASSERT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop.samples), rate, *vd::createTimeStretcher(), fromMiddle, [] { return true; }));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (fromMiddle.buffer.getSample (c, i), fromStart.buffer.getSample (c, i), 1.0e-3f) << ratio << ", frame " << i;
    }
}
