/*
 * Checks that a panel drawn through vd::PanelCache looks like one drawn directly by vd::drawPanel.
 * Both are rendered into new images of equal size and compared channel by channel, at two scales
 * and with two pairs of accent and bar. One cache serves all cases, so drawings kept for an
 * earlier scale or accent are at hand when the next is drawn, and a mix-up would show.
 */
#include <gtest/gtest.h>

#include "editor/Drawing.h"
#include "editor/PanelCache.h"

namespace
{
/** The largest difference of one premultiplied channel between the two images (unpremultiplied
    channels of nearly transparent pixels say nothing). */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // The loops follow the size of a, so b must be at least as large.
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();

            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                  p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }

    return largest;
}

juce::Image drawn (float scale, const std::function<void (juce::Graphics&)>& draw)
{
    // The image grows with the scale, so draw works in the same 400 by 300 units each time: scale
    // 2 gives 800 by 600 pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (400 * scale), juce::roundToInt (300 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

TEST (PanelCache, DrawsWhatDrawPanelDrawsAtEachScaleAndAccent)
{
    vd::PanelCache cache;
    const juce::Rectangle<int> area (60, 50, 250, 160);

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto& [accent, bar] : { std::pair { juce::Colour (0xffff9e33), true }, { juce::Colour (0xffa885ff), false } })
        {
            const auto direct = drawn (scale, [&] (juce::Graphics& g) { vd::drawPanel (g, area.toFloat(), accent, bar); });

            for (int paint = 0; paint < 2; ++paint) // made, then taken from the cache
            {
                const auto cached = drawn (scale, [&] (juce::Graphics& g) { cache.drawPanel (g, area, accent, bar); });
                // Allows three levels per channel; the paint number in the message tells a fault
                // in making the image from one in reusing it.
                EXPECT_LE (largestDifference (direct, cached), 3) << scale << " " << accent.toString() << " " << paint;
            }
        }
    }
}
}
