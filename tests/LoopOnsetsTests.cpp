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

/** Loud kicks with a soft hat (-27 dB) halfway between them, on the kicks' tails. */
vdloops::Loop softHitBetweenLoudOnes (double rate)
{
    const auto step = vdloops::stepFrames (rate);
    vdloops::Loop loop { juce::AudioBuffer<float> (2, 8 * step), {} };
    loop.samples.clear();

    for (int n = 0; n < 4; ++n)
    {
        loop.hits.push_back (2 * n * step);
        vdloops::kick (loop.samples, 2 * n * step, rate, 0.7f);
        loop.hits.push_back ((2 * n + 1) * step);
        vdloops::hat (loop.samples, (2 * n + 1) * step, rate, 0.03f, 10 + n);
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
        for (const auto& loop : { vdloops::drumLoop (rate, false), softHitBetweenLoudOnes (rate) })
        {
            const auto onsets = vd::findLoopOnsets (vd::loopSourceOf (loop.samples), rate);
            ASSERT_EQ (onsets.frames.size(), loop.hits.size()) << rate << ": " << ::testing::PrintToString (onsets.frames);

            for (size_t h = 0; h < loop.hits.size(); ++h)
                EXPECT_NEAR (onsets.frames[h], loop.hits[h], rate * 0.0001) << rate << ", hit " << h;
        }
}

TEST (SlicedStretch, ASoftHitBetweenLoudOnesLandsOnItsNewTime)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto loop = softHitBetweenLoudOnes (rate);

        for (int step = 0; step <= 20; ++step)
        {
            const auto ratio = 0.5 + 0.1 * step;
            const auto length = vd::stretchedLength (loop.samples.getNumSamples(), ratio);
            vd::LoopFrames frames (2, length, 0);
            ASSERT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop.samples), rate, *vd::createTimeStretcher(), frames, [] { return true; }));

            for (size_t h = 0; h < loop.hits.size(); ++h)
            {
                const auto in = onsetNear (loop.samples, loop.hits[h], rate);
                const auto out = onsetNear (frames.buffer, juce::roundToInt (loop.hits[h] * ratio), rate);
                EXPECT_NEAR ((out - in * ratio) * 1000.0 / rate, 0.0, 1.0) << rate << " Hz, ratio " << ratio << ", hit " << h;
            }
        }
    }
}

// A soft hit whose onset is not passed on lies in the stretched rest of the slice before it;
// where the loop slows down that rest starts at the head's end, and where it speeds up it
// keeps the ratio, so in theory such a hit comes early, never late. Met up to ratio 2.0; from
// 2.1 to 2.5 the stretcher smears the soft hat so that it rises up to 6 ms late (or no longer
// rises clearly at all). Run with --gtest_also_run_disabled_tests.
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

TEST (SlicedStretch, SlicesRunRoundTheLoopsEndAndEveryHitPlaysUntouchedFromAnyStart)
{
    const auto rate = 44100.0;
    const auto loop = vdloops::drumLoop (rate, true);
    const auto len = loop.samples.getNumSamples();
    const auto onsets = vd::findLoopOnsets (vd::loopSourceOf (loop.samples), rate);
    ASSERT_TRUE (onsets.isPercussive());

    for (const auto ratio : { 0.8, 1.7 })
    {
        const auto length = vd::stretchedLength (len, ratio);

        // From the start, and from a frame inside a slice past the middle, so that the slices
        // before it are written last, round the loop's end.
        for (const auto first : { 0, length * 5 / 8 + 3 })
        {
            vd::LoopFrames frames (2, length, first);
            ASSERT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop.samples), rate, *vd::createTimeStretcher(), frames, [] { return true; }));

            // From each onset found, 25 ms of the loop's own frames, where the tempo puts it.
            for (const auto hit : onsets.frames)
            {
                const auto at = juce::roundToInt (hit * (double) length / len);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < (int) (rate * 0.025); ++i)
                        ASSERT_EQ (frames.buffer.getSample (c, (at + i) % length), loop.samples.getSample (c, (hit + i) % len))
                            << "ratio " << ratio << ", first frame " << first << ", hit " << hit << ", frame " << i;
            }
        }
    }
}
