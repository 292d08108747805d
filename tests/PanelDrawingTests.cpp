#include <gtest/gtest.h>

#include "look/Drawing.h"

namespace
{
// Each new panel adds its image and the copy of its opaque middle to the kept images; the
// second addition may move the first, which the drawing must not then read from its old place.
TEST (PanelDrawing, ManyPanelsInARowEachDrawTheirCard)
{
    juce::Image image (juce::Image::ARGB, 420, 320, true);

    for (int i = 0; i < 300; ++i)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        const juce::Rectangle<float> area (40.0f, 40.0f, 200.0f + (float) i * 0.5f, 160.0f);
        vd::drawPanel (g, area, juce::Colour (0xffff9e33), true);

        ASSERT_EQ (image.getPixelAt (140, 120).getAlpha(), 255) << i;
        ASSERT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << i;
    }
}
}

namespace
{
/** How far two images of one size differ: the largest difference of a channel, and the
    number of pixels where one differs by more than 3. */
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b)
{
    int largest = 0, over3 = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto d = std::max ({ std::abs ((int) p.getAlpha() - (int) q.getAlpha()), std::abs ((int) p.getRed() - (int) q.getRed()),
                                       std::abs ((int) p.getGreen() - (int) q.getGreen()), std::abs ((int) p.getBlue() - (int) q.getBlue()) });
            largest = std::max (largest, d);
            over3 += d > 3 ? 1 : 0;
        }

    return { largest, over3 };
}
}

// The layers are filled row by row and the fade through an image of runs: the result must be
// what filling the shape with each gradient in turn draws, over a backdrop that shows through
// the edges, for whole and fractional places, short shapes whose corners meet and fades in
// other directions.
TEST (PanelDrawing, LayersFillLikeFillingTheShapeWithEachGradientInTurn)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float radius;
        bool fade, opaque;
        juce::Point<float> fadeEnd; // relative to the area's size
        float sheenHeight = 0.0f;   // 0: 0.35 of the height
        bool dark = false;          // an inset's layers: a dark fill darker still at the top
    };

    const Case cases[] = {
        { { 20.0f, 30.0f, 300.0f, 200.0f }, 16.0f, true, true, { 0.5f, 0.5f } },
        { { 20.5f, 30.25f, 301.5f, 180.75f }, 16.0f, true, true, { 0.5f, 0.5f } },
        { { 40.0f, 20.0f, 250.0f, 40.0f }, 16.0f, true, true, { 0.5f, 0.5f } },
        { { 40.0f, 20.0f, 250.0f, 24.0f }, 16.0f, true, true, { 0.5f, 0.5f } },
        { { 30.0f, 40.0f, 200.0f, 220.0f }, 11.0f, true, true, { -0.3f, 0.8f } },
        { { 30.0f, 40.0f, 200.0f, 220.0f }, 11.0f, true, true, { 0.0f, 1.0f } },
        { { 10.3f, 12.6f, 120.0f, 90.0f }, 11.0f, false, true, {} },
        { { 10.3f, 12.6f, 120.0f, 90.0f }, 11.0f, true, false, { 0.5f, 0.5f } },
        { { 10.0f, 12.0f, 20.0f, 20.0f }, 11.0f, true, true, { 0.5f, 0.5f } },
        { { 10.0f, 12.0f, 19.0f, 80.0f }, 11.0f, true, false, { 0.5f, 0.5f } },
        { { 12.0f, 20.5f, 150.0f, 36.0f }, 8.0f, false, false, {}, 14.0f },
        { { 12.0f, 20.0f, 150.0f, 28.0f }, 8.0f, false, false, {}, 11.2f, true },
        { { 12.5f, 20.5f, 149.0f, 27.0f }, 8.0f, false, false, {}, 10.8f, true },
        { { 1.0f, 1.0f, 180.0f, 40.0f }, 20.0f, false, false, {}, 20.0f }, // an action pill
    };

    for (const auto& c : cases)
    {
        const auto r = c.area;
        const auto base = c.dark ? vd::verticalGradient (juce::Colour (0x8c000000), r.getY(), juce::Colour (0x8c000000), r.getBottom())
                                 : vd::verticalGradient (juce::Colour (c.opaque ? 0xff2a2630 : 0x992a2630), r.getY(), juce::Colour (0xff15131a), r.getBottom());
        const auto sheen = vd::verticalGradient (juce::Colour (c.dark ? 0x8c000000 : 0x0dffffff), r.getY(), juce::Colours::transparentBlack,
                                              r.getY() + (c.sheenHeight > 0.0f ? c.sheenHeight : 0.35f * r.getHeight()));
        const juce::ColourGradient fade (juce::Colour (0x1cff9e33), r.getTopLeft(), juce::Colours::transparentBlack,
                                         r.getTopLeft() + juce::Point<float> (c.fadeEnd.x * r.getWidth(), c.fadeEnd.y * r.getHeight()), false);

        const auto render = [&] (bool straightforward)
        {
            juce::Image image (juce::Image::ARGB, 360, 300, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xffb0c0d0));
            g.fillAll();

            if (straightforward)
            {
                const auto shape = vd::roundedRectPath (r, c.radius);

                for (const auto& layer : { base, sheen })
                {
                    g.setGradientFill (layer);
                    g.fillPath (shape);
                }

                if (c.fade)
                {
                    g.setGradientFill (fade);
                    g.fillPath (shape);
                }
            }
            else
            {
                vd::fillVerticalLayers (g, r, c.radius, { base, sheen }, c.fade ? &fade : nullptr);
            }

            return image;
        };

        const auto [largest, over3] = differences (render (false), render (true));
        EXPECT_LE (largest, 3) << r.toString() << " radius " << c.radius << (c.fade ? " faded" : "");
        EXPECT_EQ (over3, 0) << r.toString();
    }
}

// The screens' radial gradient is filled inside its corners from the gradient's own table: the
// pixels must be those filling the shape with the gradient draws, at whole and fractional
// places, under a translation and with the centre away from the middle.
TEST (PanelDrawing, RadialFillIsTheFillOfTheShapeWithTheGradient)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float radius;
        juce::Point<int> origin;
        juce::Point<float> centre; // relative to the area's size
    };

    const Case cases[] = {
        { { 20.0f, 30.0f, 300.0f, 200.0f }, 10.0f, {}, { 0.5f, 0.5f } },
        { { 20.5f, 30.25f, 301.5f, 180.75f }, 12.0f, { 7, 13 }, { 0.5f, 0.5f } },
        { { 10.0f, 10.0f, 80.0f, 40.0f }, 10.0f, { 3, 140 }, { 0.2f, 0.9f } },
        { { 10.0f, 10.0f, 18.0f, 18.0f }, 10.0f, {}, { 0.5f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        const auto r = c.area;
        const juce::ColourGradient gradient (juce::Colour (0x1a4ddbcc), r.getX() + c.centre.x * r.getWidth(), r.getY() + c.centre.y * r.getHeight(),
                                             juce::Colour (0xff0b0a0e), r.getX(), r.getY(), true);
        const auto render = [&] (bool straightforward)
        {
            juce::Image image (juce::Image::ARGB, 360, 400, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xffb0c0d0));
            g.fillAll();
            g.setOrigin (c.origin);

            if (straightforward)
            {
                g.setGradientFill (gradient);
                g.fillRoundedRectangle (r, c.radius);
            }
            else
            {
                vd::fillRadialRoundedRect (g, r, c.radius, gradient);
            }

            return image;
        };

        EXPECT_LE (differences (render (false), render (true)).first, 1) << r.toString();
    }
}

// A screen's inside is composited row by row into one image: it must look like its layers
// filled in turn with JUCE's fills (inset, radial tint, scan lines, gloss), drawn directly and
// through its kept image, at whole and fractional places, over a backdrop. The radial tint
// filled from its table lies within a level of JUCE's, and the layers' roundings add up to 3.
TEST (PanelDrawing, ScreenLooksLikeItsLayersFilledInTurn)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float radius;
        juce::uint32 tint;
    };

    const Case cases[] = {
        { { 20.0f, 20.0f, 260.0f, 160.0f }, 10.0f, 0xff4ddbcc },
        { { 4.0f, 6.0f, 700.0f, 330.0f }, 12.0f, 0xffff5c75 },
        { { 30.0f, 40.0f, 120.0f, 300.0f }, 9.0f, 0xffa885ff },
        { { 20.5f, 30.25f, 200.0f, 90.5f }, 10.0f, 0xff8ce673 },
        { { 10.0f, 10.0f, 24.0f, 20.0f }, 10.0f, 0xffffbd6b },
        { { 10.0f, 10.0f, 300.0f, 40.0f }, 1.0f, 0xff4ddbcc },
    };

    const auto straightforward = [] (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint, float radius)
    {
        const auto clear = juce::Colours::transparentBlack;
        const auto dark = juce::Colour (0x8c000000);
        g.setColour (dark);
        g.fillPath (vd::roundedRectPath (r, radius));
        g.setGradientFill (vd::verticalGradient (dark, r.getY(), clear, r.getY() + std::min (0.4f * r.getHeight(), 14.0f)));
        g.fillPath (vd::roundedRectPath (r, radius));
        g.setGradientFill (vd::verticalGradient (juce::Colour (0x99000000), r.getY(), juce::Colour (0x1affffff), r.getBottom()));
        g.drawRoundedRectangle (vd::clampedRect (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f), radius, 1.0f);

        const auto inner = r.reduced (3.0f);
        const auto innerRadius = std::max (0.0f, radius - 2.0f);
        g.setGradientFill ({ tint.withAlpha ((juce::uint8) 0x1a), inner.getCentre(), juce::Colour (0xff0b0a0e), inner.getTopLeft(), true });
        g.fillPath (vd::roundedRectPath (inner, innerRadius));
        g.setColour (juce::Colour (0x05ffffff));

        for (auto y = inner.getY() + 2.0f; y < inner.getBottom(); y += 3.0f)
            g.fillRect (juce::Rectangle<float> (inner.getX() + 2.0f, y, inner.getWidth() - 4.0f, 1.0f));

        const auto gloss = inner.withHeight (0.45f * inner.getHeight());
        g.setGradientFill (vd::verticalGradient (juce::Colour (0x0fffffff), gloss.getY(), clear, gloss.getBottom()));
        g.fillPath (vd::roundedRectPath (gloss, innerRadius));
    };

    for (const auto& c : cases)
    {
        const auto render = [&] (bool layered)
        {
            juce::Image image (juce::Image::ARGB, 720, 360, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.setGradientFill (vd::verticalGradient (juce::Colour (0xff302838), 0.0f, juce::Colour (0xff8090a0), 360.0f));
            g.fillAll();

            if (layered)
                straightforward (g, c.area, juce::Colour (c.tint), c.radius);
            else
                vd::drawScreen (g, c.area, juce::Colour (c.tint), c.radius);

            return image;
        };

        const auto expected = render (true);

        for (const auto* how : { "directly", "through its image", "from its kept image" })
        {
            const auto largest = differences (render (false), expected).first;
            EXPECT_LE (largest, 3) << c.area.toString() << " radius " << c.radius << " " << how;
        }
    }
}
