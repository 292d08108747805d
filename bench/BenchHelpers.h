#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "look/Drawing.h"

#include <algorithm>
#include <chrono>

namespace vdbench
{
/** Times the audio blocks of a benchmark loop and reports their cost as a share of
    the blocks' real-time duration ("realtime_%"). */
class RealtimeShare
{
public:
    RealtimeShare (benchmark::State& s, int frames, double rate)
        : state (s), blockSeconds (frames / rate) {}

    ~RealtimeShare()
    {
        const auto blocks = (double) state.iterations();

        if (blocks > 0)
            state.counters["realtime_%"] = 100.0 * elapsed.count() / (blocks * blockSeconds);
    }

    template <typename Block>
    void time (Block&& block)
    {
        const auto start = std::chrono::steady_clock::now();
        block();
        elapsed += std::chrono::steady_clock::now() - start;
    }

private:
    benchmark::State& state;
    double blockSeconds;
    std::chrono::duration<double> elapsed { 0.0 };
};

/** The page area of the editor at its default size. */
constexpr int pageWidth = 1180, pageHeight = 652;

/** Paints the whole component into the image with JUCE's software renderer. */
inline void paintWhole (juce::Component& component, juce::Image& image)
{
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

/** Paints the component whole and returns how long that took in seconds. Not inlined, so
    that a profiler can count the instructions of the timed paints alone
    (valgrind --tool=callgrind --toggle-collect='vdbench::timedPaint*'). */
[[gnu::noinline]] inline double timedPaint (juce::Component& component, juce::Image& image)
{
    const auto start = std::chrono::steady_clock::now();
    paintWhole (component, image);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Paints the component a few times so that a steady paint's timing loop never meets the cold
    first paint (a busy machine may stop the loop after a single long iteration). */
inline void warmUp (juce::Component& component, juce::Image& image)
{
    for (int i = 0; i < 3; ++i)
        paintWhole (component, image);
}

/** Empties what the first paint of the program fills: the images the drawing functions keep
    and, when glyphs is set, JUCE's cache of rendered glyphs. */
inline void emptyPaintCaches (bool glyphs)
{
    vd::forgetKeptImages();

    if (glyphs)
        juce::RenderingHelpers::GlyphCache<juce::RenderingHelpers::CachedGlyphEdgeTable<juce::RenderingHelpers::SoftwareRendererSavedState>,
                                           juce::RenderingHelpers::SoftwareRendererSavedState>::getInstance().reset();
}

/** Times the first paint of fresh pages at the default size: each iteration builds a page with
    makePage (not timed; it returns an owner whose component () is the page), empties the paint
    caches (with JUCE's glyph cache too when the argument is 1) and times one whole paint.
    Register with UseManualTime. */
template <typename MakePage>
void timeFirstPaints (benchmark::State& state, MakePage&& makePage)
{
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        auto owner = makePage();
        emptyPaintCaches (state.range (0) == 1);
        state.SetIterationTime (timedPaint (owner->component(), image));
    }
}

/** The page size in a window of the given size (the editor's header and footer take 108 px). */
inline juce::Point<int> pageSizeInWindow (int width, int height)
{
    return { width, height - 108 };
}

constexpr int resizeSteps = 20;

/** The window size at a step of a live resize: 20 steps from the smallest window (1000 x 660)
    to 1600 x 1000. */
inline juce::Point<int> windowSizeAt (int step)
{
    const auto last = resizeSteps - 1;
    return { 1000 + 600 * step / last, 660 + 340 * step / last };
}

/** Times the frames of a live resize: after a few paints at its present size, each iteration
    gives the component the size sizeAt (step) of the next of 20 steps, lays it out and paints it
    whole. Besides the mean, it reports the slowest frame ("worst_frame_ms") and the frame of
    the last step ("largest_frame_ms"). Register with UseManualTime and Iterations (resizeSteps). */
template <typename SizeAt>
void timeResizeFrames (benchmark::State& state, juce::Component& component, SizeAt&& sizeAt)
{
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    warmUp (component, image);
    int step = 0;
    double worst = 0.0, largest = 0.0;

    for (auto _ : state)
    {
        const juce::Point<int> size = sizeAt (step);

        const auto start = std::chrono::steady_clock::now();
        component.setSize (size.x, size.y);
        const auto layout = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const auto frame = layout + timedPaint (component, image);
        state.SetIterationTime (frame);

        worst = std::max (worst, frame);

        if (step == resizeSteps - 1)
            largest = frame;

        step = (step + 1) % resizeSteps;
    }

    state.counters["worst_frame_ms"] = 1000.0 * worst;
    state.counters["largest_frame_ms"] = 1000.0 * largest;
}

/** Times the page's frames of a live resize of the window, from the page's default size: the
    page takes its part of each window size of windowSizeAt. */
inline void timeResizePaints (benchmark::State& state, juce::Component& page)
{
    page.setSize (pageWidth, pageHeight);
    timeResizeFrames (state, page, [] (int step)
    {
        const auto window = windowSizeAt (step);
        return pageSizeInWindow (window.x, window.y);
    });
}
}
