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
