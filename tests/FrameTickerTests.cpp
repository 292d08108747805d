/*
 * Checks that a ticker asked for a 33 ms period keeps its average rate at differing refresh rates,
 * and that it follows a real window. The first test feeds refresh times by hand, so it needs no
 * display or waiting; the second puts a component on the desktop and lets the message loop deliver
 * the refreshes.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "widgets/FrameTicker.h"

#include <cmath>

namespace
{
/** The ticks of a 33 ms ticker over refreshes every stepMs from its start until endMs, with no
    refresh between gapFrom and gapTo. */
int ticksOver (double stepMs, int endMs, int gapFrom = -1, int gapTo = -1)
{
    juce::Component owner;
    int ticks = 0;
    vd::FrameTicker ticker (owner, 33, [&] { ++ticks; });
    const juce::uint32 start = 0xfffff000u; // the counter wraps during the run
    ticker.start (start);

    // The small tolerance keeps the last refresh when rounding lifts 60 * (1000.0 / 60.0) just
    // above 1000.
    for (int i = 1; i * stepMs <= endMs + 0.001; ++i)
        if (const auto t = (int) std::lround (i * stepMs); t < gapFrom || t >= gapTo)
            ticker.refresh (start + (juce::uint32) t);

    return ticks;
}
}

TEST (FrameTicker, TicksAbout30TimesASecondWhateverTheDisplaysRateAndNeverInABurstAfterAGap)
{
    // Waiting a full 33 ms after each tick would give a tick every 40 ms at 100 Hz, 25 in all, so
    // 30 requires carrying the remainder over.
    const struct
    {
        const char* label;
        double stepMs;
        int gapFrom, gapTo, expected;
    } cases[] = {
        { "100 Hz (JUCE's rate when the display names none)", 10.0, -1, -1, 30 },
        { "60 Hz", 1000.0 / 60.0, -1, -1, 30 },
        { "144 Hz", 1000.0 / 144.0, -1, -1, 30 },
        { "30 Hz", 1000.0 / 30.0, -1, -1, 30 },
        { "half a second without refreshes", 10.0, 200, 700, 15 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ticksOver (c.stepMs, 1000, c.gapFrom, c.gapTo), c.expected) << c.label;
}

TEST (GuiFrameTicker, TicksOnTheRefreshesOfItsComponentsWindowUntilStopped)
{
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    int ticks = 0;
    vd::FrameTicker ticker (window, 33, [&] { ++ticks; });
    EXPECT_FALSE (vdtest::runMessageLoopUntil ([&] { return ticks > 0; }, 200)) << "not started";

    ticker.start();
    EXPECT_TRUE (ticker.isRunning());
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return ticks >= 3; }, 2000));

    ticker.stop();
    const auto stoppedAt = ticks;
    // The condition never holds, so this simply waits 200 ms, about six periods.
    vdtest::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_EQ (ticks, stoppedAt);
}
