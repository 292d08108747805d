#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "look/Drawing.h"
#include "look/PaintCache.h"

namespace
{
juce::Image blankImage (int width = 120, int height = 90)
{
    return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
}

using vdtest::largestDifference;

void paintScene (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2a2630));
    g.fillRect (20, 10, 80, 60);
    g.setColour (juce::Colour (0x80ff9e33));
    g.fillEllipse (5.0f, 5.0f, 40.0f, 40.0f);
}
}

TEST (PaintCache, KeepsADrawingThatComesBackUntilTheKeyOrTheAreaChangesAndMatchesDirectDrawing)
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

    // Painted directly when first met, kept when it comes back, then copied (its opaque part
    // too, from the third use on).
    for (int use = 0; use < 4; ++use)
        EXPECT_EQ (largestDifference (draw ("a", { 0, 0, 120, 90 }, { juce::Rectangle<int> (50, 20, 40, 40) }), direct), 0) << use;

    EXPECT_EQ (paints, 2);

    EXPECT_EQ (largestDifference (draw ("b", { 0, 0, 120, 90 }, {}), direct), 0);
    EXPECT_EQ (paints, 3);

    // An area that does not start at the origin keeps the drawing where it was, and what is
    // drawn directly stays within the area.
    auto part = draw ("b", { 10, 5, 100, 80 }, {});
    EXPECT_EQ (paints, 4);
    EXPECT_EQ (part.getPixelAt (60, 30), direct.getPixelAt (60, 30));
    EXPECT_EQ (part.getPixelAt (25, 25), direct.getPixelAt (25, 25));
    EXPECT_GT (direct.getPixelAt (7, 20).getAlpha(), 0);
    EXPECT_EQ (part.getPixelAt (7, 20).getAlpha(), 0);

    EXPECT_EQ (largestDifference (draw ("b", { 10, 5, 100, 80 }, {}), part), 0);
    EXPECT_EQ (paints, 5);

    // Once forgotten, the same key and area are met anew.
    cache.forget();
    EXPECT_EQ (largestDifference (draw ("b", { 10, 5, 100, 80 }, {}), part), 0);
    EXPECT_EQ (paints, 6);

    // A see-through colour left current by the caller does not fade the kept drawing.
    for (int use = 0; use < 2; ++use)
    {
        auto faded = blankImage();
        {
            juce::Graphics g (faded);
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            cache.draw (g, { 10, 5, 100, 80 }, "b", [&] (juce::Graphics& cg) { ++paints; paintScene (cg); });
        }
        EXPECT_EQ (largestDifference (faded, part), 0) << use;
    }

    EXPECT_EQ (paints, 7);
}

TEST (PaintCache, ACachedShadowMatchesTheDropShadowOfJuce)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float corner;
        int radius;
        juce::Point<int> offset;
    };

    // Small shapes are blurred whole; long straight edges are cut short before the blur and
    // stretched after it (a panel's and a narrow bar's shadows, at fractional places and sizes,
    // and one panel at a second size, whose corners come from the kept blur); the last two are
    // long enough for a rounded rectangle's mask to be made from a shorter one.
    const Case cases[] = {
        { { 30.5f, 25.25f, 50.0f, 30.0f }, 11.0f, 7, { 0, 4 } },
        { { 30.5f, 25.25f, 50.0f, 30.0f }, 11.0f, 30, { 0, 16 } },
        { { 30.5f, 25.25f, 50.0f, 30.0f }, 11.0f, 3, { 2, 1 } },
        { { 48.0f, 40.0f, 300.0f, 200.0f }, 16.0f, 30, { 0, 16 } },
        { { 48.0f, 40.0f, 311.5f, 177.0f }, 16.0f, 30, { 0, 16 } },
        { { 40.3f, 33.7f, 290.4f, 210.6f }, 16.0f, 5, { 0, 2 } },
        { { 60.0f, 50.0f, 3.0f, 220.0f }, 1.5f, 8, {} },
        { { 20.0f, 60.0f, 340.0f, 24.0f }, 10.0f, 10, {} },
        { { 45.5f, 36.25f, 330.0f, 230.5f }, 16.0f, 30, { 0, 16 } },
        { { 44.0f, 30.0f, 340.0f, 250.0f }, 16.0f, 12, { 3, -2 } },
    };

    for (const auto& c : cases)
    {
        const auto path = vd::roundedRectPath (c.area, c.corner);
        auto expected = blankImage (420, 340);
        {
            juce::Graphics g (expected);
            juce::DropShadow (juce::Colour (0xbf000000), c.radius, c.offset).drawForPath (g, path);
        }

        // The shadow of the path and the shadow of the rounded rectangle, each drawn twice (the
        // second time from what was kept), and with a hidden part that is left untouched.
        const juce::Rectangle<int> hidden (120, 90, 70, 60);

        for (const auto* shape : { "path", "rounded rectangle" })
            for (const auto hide : { false, true })
            {
                auto cached = blankImage (420, 340);

                for (int twice = 0; twice < 2; ++twice)
                {
                    cached.clear (cached.getBounds());
                    juce::Graphics g (cached);
                    const auto hiddenPart = hide ? hidden : juce::Rectangle<int>();

                    if (shape[0] == 'p')
                        vd::drawShadow (g, path, juce::Colour (0xbf000000), c.radius, c.offset, hiddenPart);
                    else
                        vd::drawShadow (g, c.area, c.corner, juce::Colour (0xbf000000), c.radius, c.offset, hiddenPart);
                }

                auto reference = expected.createCopy();

                if (hide)
                    reference.clear (hidden);

                EXPECT_LE (largestDifference (cached, reference), 1) << shape << (hide ? " with a hidden part " : " ")
                                                                     << c.area.toString() << " radius " << c.radius;
            }
    }
}

TEST (PaintCache, APanelDrawnAgainAfterManyOtherDrawingsLooksAsBefore)
{
    const juce::Rectangle<float> area (60.0f, 50.0f, 200.0f, 140.0f);
    const auto drawPanel = [&]
    {
        auto image = blankImage (320, 260);
        juce::Graphics g (image);
        vd::drawPanel (g, area, juce::Colour (0xffff9e33), true);
        return image;
    };

    // The second drawing comes from the kept images alone.
    drawPanel();
    const auto kept = drawPanel();

    // Enough other screens to push the panel out of the kept images, so that it is made
    // again while the oldest make room for it.
    auto scratch = blankImage (20, 20);
    {
        juce::Graphics g (scratch);

        for (juce::uint32 i = 0; i < 300; ++i)
            vd::drawScreen (g, { 2.0f, 2.0f, 12.0f, 12.0f }, juce::Colour (0xff000000 | i), 3.0f);
    }

    EXPECT_EQ (largestDifference (drawPanel(), kept), 0);
    EXPECT_GT (kept.getPixelAt (160, 50 + 4).getAlpha(), 0xf0);   // the panel's top edge, outside its body
    EXPECT_GT (kept.getPixelAt (160, 200).getAlpha(), 0);        // the shadow below it
}
