#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace vd
{
/** A path holding one rectangle with all four corners rounded. */
juce::Path roundedRectPath (juce::Rectangle<float> area, float cornerRadius);

/** Draws a drop shadow for the path. An area that an opaque fill covers afterwards may be
    named as hidden: the shadow is not drawn there. */
void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 juce::Rectangle<int> hidden = {});

/** drawShadow for a rounded rectangle: the same pixels, at a fraction of the cost for a long one. */
void drawShadow (juce::Graphics& g, juce::Rectangle<float> box, float cornerRadius, juce::Colour colour, int radius,
                 juce::Point<int> offset, juce::Rectangle<int> hidden = {});

/** The accent gradient (light orange, orange, pink) across the area, left to right. */
juce::ColourGradient wordmarkGradient (juce::Rectangle<float> area);

/** A linear gradient running down from y1 to y2 (at x 0). */
juce::ColourGradient verticalGradient (juce::Colour top, float y1, juce::Colour bottom, float y2);

/** The colour brightened by amount: each of red, green and blue v becomes
    255 - (255 - v) / (1 + amount), truncated; alpha kept. */
juce::Colour brightenedBy (juce::Colour colour, float amount);

/** A rectangle whose negative width or height becomes 0. */
juce::Rectangle<float> clampedRect (float x, float y, float width, float height);

/** Fills a rounded rectangle with vertical gradients laid over each other in order: what
    filling the rectangle's path with each in turn draws, at a fraction of the cost. A linear
    fade that ends in transparent may be laid over them, in any direction. */
void fillVerticalLayers (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                         std::initializer_list<juce::ColourGradient> layers, const juce::ColourGradient* fade = nullptr);

/** Fills a rounded rectangle with a radial gradient: what filling its path draws, at a
    fraction of the cost (the pixels inside the corners are not found by a square root each). */
void fillRadialRoundedRect (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, const juce::ColourGradient& gradient);

/** The colour of each of the rows in a vertical gradient, as fillVerticalLayers fills them. */
std::vector<juce::Colour> verticalRowColours (const juce::ColourGradient& gradient, juce::Range<int> rows);

/** The colours of one row laid under and over a radial gradient, in order. */
struct RadialRowLayers
{
    std::array<juce::PixelARGB, 2> under, over;
};

/** Fills whole pixels, each covered by every layer, with the rows' layers under, the radial
    gradient as fillRadialRoundedRect draws it, and the rows' layers over it: composited with
    JUCE's blend into one image, blended once. */
void fillRadialBetweenRowLayers (juce::Graphics& g, juce::Rectangle<int> area, const juce::ColourGradient& gradient,
                                 const std::function<RadialRowLayers (int y)>& layersOfRow);

/** A recessed well: text fields, toggles, combo boxes, screens. */
void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** A raised card of the pages, with an optional glowing accent bar at its left. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, bool accentBar);

/** The pixels that drawPanel covers opaquely for a panel at the area: its body between the
    rows of its rounded corners. */
juce::Rectangle<int> panelBody (juce::Rectangle<int> area);

/** A dark display area with scan lines. */
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour tint, float cornerRadius);

/** A status dot whose glow grows with the level (0..1). */
void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float level);

/** A tinted pill with centred text in the current font. */
void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour);

/** A section caption: a dot, the text in capitals and a rule that fades out. */
void drawSectionHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour);

/** A panel title: an icon tile, the title and an optional sub text. The area becomes what is left
    to the right of the texts, which is also returned. */
juce::Rectangle<int> drawIconTitle (juce::Graphics& g, juce::Rectangle<int>& area, int iconKind, juce::Colour colour,
                                    const juce::String& title, const juce::String& subText);

/** The width drawIconTitle needs to draw the title and the sub text of an area of the height whole. */
int iconTitleWidth (int height, const juce::String& title, const juce::String& subText);

/** The heights of the overview's bars for an area of the given size: one bar every 2 pixels,
    each the peak of its (minimum, maximum) pairs, at least 1 pixel high. Empty when there is
    nothing to draw. */
std::vector<float> waveformBarHeights (const std::vector<std::int8_t>& overview, float width, float height);

/** A bar overview of a sound; the bars before the play position (0..1) are brightened and a
    play line is drawn. A negative position means the sound is not playing. */
void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<std::int8_t>& overview,
                   juce::Colour colour, float position, float restAlpha);

/** The pixels of the image's area as an RGB image, as they show over black: for opaque
    pixels, a copy that draws without blending. */
juce::Image opaqueCopy (const juce::Image& image, juce::Rectangle<int> area);

/** Drops every image the drawing functions keep, so that the next paints render them again
    (as at the program's start). */
void forgetKeptImages();
}
