#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** The icon kinds of drawIcon. */
enum IconKind
{
    iconLevels = 0, iconSquares, iconLines, iconBox, iconExport, iconPlay, iconStop,
    iconPlus, iconMinus, iconFolder, iconSparkle, iconGrid, iconLock, iconDie,
    numIconKinds
};

/** Draws the icon of a kind (0..13) scaled into the area in one colour; any other kind draws
    nothing. The graphics' colour stays set to the colour. */
void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, int kind, juce::Colour colour);
}
