#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vd
{
/** The gradients of the editor's background for a window of the given size, in the order
    they are laid over each other: a diagonal base (opaque), a warm glow at the top left, a
    teal glow at the bottom right and a vignette. */
std::array<juce::ColourGradient, 4> backgroundGradients (float width, float height);

/** The background's grid of faint dots: a square of the given size every spacing pixels,
    starting at (first, first). */
struct BackgroundDots
{
    juce::Colour colour { 0x09ffffff };
    int first = 12, spacing = 22;
    float size = 1.3f;
};

/** The whole-window background of the editor (at least 1 x 1 pixel): what filling the window
    with each of the background's gradients and then each of its dots draws, to within a level
    or two, at a small part of the cost. Pixels inside hidden, which the caller never shows,
    may be left with any colour (most of them are). */
juce::Image makeBackground (int width, int height, const juce::RectangleList<int>& hidden = {});
}
