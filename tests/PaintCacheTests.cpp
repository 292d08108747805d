#include <gtest/gtest.h>

#include "editor/Drawing.h"
#include "editor/PaintCache.h"

namespace
{
juce::Image blankImage (int width = 120, int height = 90)
{
    return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
}

/** The largest difference of any channel between two images of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto& [u, v] : { std::pair { p.getAlpha(), q.getAlpha() }, { p.getRed(), q.getRed() },
                                        { p.getGreen(), q.getGreen() }, { p.getBlue(), q.getBlue() } })
                largest = std::max (largest, std::abs ((int) u - (int) v));
        }

    return largest;
}

void paintScene (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2a2630));
    g.fillRect (20, 10, 80, 60);
    g.setColour (juce::Colour (0x80ff9e33));
    g.fillEllipse (5.0f, 5.0f, 40.0f, 40.0f);
}
}

TEST (PaintCache, DrawsAgainOnlyWhenTheKeyOrTheAreaChangesAndMatchesDirectDrawing)
{
    auto direct = blankImage();
    {
        juce::Graphics g (direct);
        paintScene (g);
    }

    vd::PaintCache cache;
    int paints = 0;
    const auto draw = [&] (const juce::String& key, juce::Rectangle<int> area, const juce::Array<juce::Rectangle<int>>& opaque)
    {
        auto image = blankImage();
        juce::Graphics g (image);
        cache.draw (g, area, key, [&] (juce::Graphics& cg) { ++paints; paintScene (cg); }, opaque);
        return image;
    };

    EXPECT_EQ (largestDifference (draw ("a", { 0, 0, 120, 90 }, {}), direct), 0);
    EXPECT_EQ (largestDifference (draw ("a", { 0, 0, 120, 90 }, {}), direct), 0);
    EXPECT_EQ (paints, 1);

    EXPECT_EQ (largestDifference (draw ("b", { 0, 0, 120, 90 }, { juce::Rectangle<int> (50, 20, 40, 40) }), direct), 0);
    EXPECT_EQ (paints, 2);

    // An area that does not start at the origin keeps the drawing where it was.
    auto part = draw ("b", { 10, 5, 100, 80 }, { juce::Rectangle<int> (50, 20, 40, 40) });
    EXPECT_EQ (paints, 3);
    EXPECT_EQ (part.getPixelAt (60, 30), direct.getPixelAt (60, 30));
    EXPECT_EQ (part.getPixelAt (25, 25), direct.getPixelAt (25, 25));
}

TEST (PaintCache, ACachedShadowMatchesTheDropShadowOfJuce)
{
    for (const auto& [radius, offset] : { std::pair { 7, juce::Point<int> (0, 4) }, { 30, juce::Point<int> (0, 16) }, { 3, juce::Point<int> (2, 1) } })
    {
        const auto path = vd::roundedRectPath ({ 30.5f, 25.25f, 50.0f, 30.0f }, 11.0f);
        auto expected = blankImage (140, 120), cached = blankImage (140, 120);
        {
            juce::Graphics g (expected);
            juce::DropShadow (juce::Colour (0xbf000000), radius, offset).drawForPath (g, path);
        }

        for (int twice = 0; twice < 2; ++twice)
        {
            cached.clear (cached.getBounds());
            juce::Graphics g (cached);
            vd::drawShadow (g, path, juce::Colour (0xbf000000), radius, offset);
        }

        EXPECT_LE (largestDifference (cached, expected), 1) << radius;
    }
}
