#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vd
{
/** Where the editor puts its parts for a window size: the header's page-button strip and
    engine status banner, the four page buttons, the pages' area and the footer. */
struct HeaderLayout
{
    juce::Rectangle<int> footer, pages, banner, strip;
    std::array<juce::Rectangle<int>, 4> buttons;
};

HeaderLayout headerLayout (int width, int height);
}
