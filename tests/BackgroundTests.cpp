/*
 * Compares vd::makeBackground with a slower reference that JUCE paints from the same gradients and
 * dots. The first test allows small rounding differences between the two ways of drawing. The
 * second compares makeBackground with itself, once whole and once with areas left out, and there
 * each pixel outside those areas has to be identical.
 */
#include <gtest/gtest.h>

#include "look/Background.h"

#include <cstdlib>
#include <tuple>
#include <vector>

namespace
{
/** The background as JUCE draws it: the window filled with each gradient in turn, then each dot. */
juce::Image drawnByJuce (int width, int height)
{
    // A software image is asked for, so the reference does not depend on the platform's own image
    // type. It is not cleared, so the gradient fills have to cover it completely for the
    // comparison to mean anything.
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (image);

    // Each fill is blended over the ones before it, so the order of the gradients is part of the
    // result.
    for (const auto& gradient : vd::backgroundGradients ((float) width, (float) height))
    {
        g.setGradientFill (gradient);
        g.fillAll();
    }

    const vd::BackgroundDots dots;
    g.setColour (dots.colour);

    // Dots start at the same offset in both directions and repeat while their origin lies inside
    // the window, so one at the right or bottom edge may be cut off. The spacing has to be
    // positive for the loops to end.
    for (int y = dots.first; y < height; y += dots.spacing)
        for (int x = dots.first; x < width; x += dots.spacing)
            g.fillRect ((float) x, (float) y, dots.size, dots.size);

    return image;
}

// The largest difference among red, green and blue; alpha is not compared. (10, 20, 30) against
// (12, 20, 27) gives 3. The components are promoted to int before the subtraction, so it cannot
// wrap.
int channelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// A missing dot differs by about 8 levels, a misplaced glow or a wrong corner by far more.
TEST (Background, MatchesJuceFillingTheWindowWithItsGradientsAndDots)
{
    for (const auto& [width, height] : { std::pair { 1, 1 }, { 37, 15 }, { 1000, 660 }, { 1180, 760 }, { 1333, 777 }, { 1600, 1000 } })
    {
        const auto made = vd::makeBackground (width, height);
        const auto expected = drawnByJuce (width, height);
        ASSERT_EQ (made.getBounds(), expected.getBounds());

        int largest = 0, overOne = 0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto difference = channelDifference (made.getPixelAt (x, y), expected.getPixelAt (x, y));
                largest = juce::jmax (largest, difference);
                // Counted apart from the maximum: one level off is accepted anywhere, two levels
                // only in a thousandth of the pixels. At 1180 x 760 that is 896 pixels; at 37 x 15
                // the division gives 0, so no pixel may be off by two.
                overOne += difference > 1 ? 1 : 0;
            }

        EXPECT_LE (largest, 2) << width << " x " << height;
        EXPECT_LE (overOne, width * height / 1000) << width << " x " << height;
    }
}

TEST (Background, PartsLeftUnmadeChangeNoPixelOutsideThem)
{
    // The first case leaves a strip 15 pixels wide between its areas, from x = 598 to 613, which
    // still has to be drawn. The second hides the whole window, so it compares no pixel and only
    // shows that the call copes. The others have odd offsets and small areas.
    const std::tuple<int, int, std::vector<juce::Rectangle<int>>> cases[] = {
        { 1600, 1000, { { 18, 110, 580, 820 }, { 613, 110, 970, 820 } } },
        { 1180, 760, { { 0, 0, 1180, 760 } } },
        { 1000, 660, { { 33, 47, 301, 17 }, { 500, 300, 16, 16 } } },
        { 200, 100, { { 5, 5, 50, 50 } } },
    };

    for (const auto& [width, height, areas] : cases)
    {
        juce::RectangleList<int> hidden;

        for (const auto& area : areas)
            hidden.add (area);

        const auto whole = vd::makeBackground (width, height);
        const auto partial = vd::makeBackground (width, height, hidden);
        int differing = 0;

        // Pixels inside the hidden areas are skipped, since they may hold anything. Outside them
        // the comparison is exact, without the tolerance of the test above.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (! hidden.containsPoint ({ x, y }) && whole.getPixelAt (x, y) != partial.getPixelAt (x, y))
                    ++differing;

        EXPECT_EQ (differing, 0) << width << " x " << height << " around " << hidden.getBounds().toString();
    }
}
}
