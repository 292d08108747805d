/*
 * Draws the editor's shared look: shadows, sunken fields, panels, screens, headings, waveforms and
 * the page background. Each drawing is built from translucent layers painted back to front, so the
 * order of the fills is part of the result. The functions keep no state between calls and leave
 * the colour, fill or font they set in the Graphics passed in. Headings share out their width from
 * left to right, and the panel drawing is split into shadow and face so that PanelCache can keep
 * the two apart.
 */
#include "editor/Drawing.h"

#include "editor/Fonts.h"
#include "editor/Icons.h"

namespace vd
{
namespace
{
    using Rect = juce::Rectangle<float>;

    const juce::Colour transparent = juce::Colours::transparentBlack;

    // The distance from centre to edge is the radius; the direction of edge does not matter.
    juce::ColourGradient radial (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, juce::Point<float> edge)
    {
        return { inner, centre, outer, edge, true };
    }

    /** Each channel c becomes 255 - (255 - c) * keep, truncated (keep = numerator / denominator);
        alpha kept. */
    juce::Colour towardsWhite (juce::Colour c, int numerator, int denominator)
    {
        // Adding denominator - 1 rounds the remaining distance to white up, which truncates the
        // result. Channel 100 with 2/3: (155 * 2 + 2) / 3 = 104, and 255 - 104 = 151.
        const auto move = [=] (juce::uint8 channel)
        { return (juce::uint8) (255 - ((255 - channel) * numerator + denominator - 1) / denominator); };

        return juce::Colour (move (c.getRed()), move (c.getGreen()), move (c.getBlue()), c.getAlpha());
    }

    /** Draws text left-aligned in a column as wide as the text plus padding (at most the width
        given) and returns the column's width. */
    int drawTextColumn (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, int padding)
    {
        // Measures with the font current in g, so the caller sets the font first. Text wider than
        // the column is shortened with an ellipsis.
        const auto column = juce::jmin (width, (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text)) + padding);
        g.drawText (text, juce::Rectangle<int> (x, y, column, height), juce::Justification::centredLeft, true);
        return column;
    }
}

juce::ColourGradient verticalGradient (juce::Colour top, float y1, juce::Colour bottom, float y2)
{
    return { top, 0.0f, y1, bottom, 0.0f, y2, false };
}

// Callers subtract borders from areas that may be tiny; a negative width or height becomes 0 here,
// so such areas draw nothing instead of an inverted shape.
juce::Rectangle<float> clampedRect (float x, float y, float width, float height)
{
    return { x, y, juce::jmax (0.0f, width), juce::jmax (0.0f, height) };
}

juce::Path roundedRectPath (juce::Rectangle<float> area, float cornerRadius)
{
    juce::Path path;
    path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              cornerRadius, cornerRadius, true, true, true, true);
    return path;
}

void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, path);
}

juce::ColourGradient wordmarkGradient (juce::Rectangle<float> area)
{
    // Both ends share the same y, so the colours run purely from left to right.
    juce::ColourGradient gradient (juce::Colour (0xffffbd6b), area.getX(), area.getY(),
                                   juce::Colour (0xffff5c75), area.getRight(), area.getY(), false);
    gradient.addColour (0.45, juce::Colour (0xffff9e33));
    return gradient;
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    g.setColour (juce::Colour (0x8c000000));
    g.fillRoundedRectangle (r, radius);

    {
        // The clip keeps the square fill below inside the rounded corners; the saved state ends
        // with the block, so the border is drawn unclipped.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (roundedRectPath (r, radius));
        // The shade at the top covers 40 % of the height but at most 14 px: 8 px in a field 20 px
        // high, 14 px in one 100 px high.
        g.setGradientFill (verticalGradient (juce::Colour (0x8c000000), r.getY(), transparent,
                                     r.getY() + juce::jmin (0.4f * r.getHeight(), 14.0f)));
        g.fillRect (r);
    }

    g.setGradientFill (verticalGradient (juce::Colour (0x99000000), r.getY(), juce::Colour (0x1affffff), r.getBottom()));
    // Moved in by half a pixel, so the 1 px line lies inside r instead of straddling its edge.
    g.drawRoundedRectangle (clampedRect (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f), radius, 1.0f);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, bool accentBar)
{
    // The shadow goes first because the face has to cover the part of it that lies under the
    // panel.
    drawPanelShadow (g, r);
    drawPanelFace (g, r, accent, accentBar);
}

void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The corner radius must equal the one in drawPanelFace, or the shadow would show at the
    // corners.
    const auto shape = roundedRectPath (r, 16.0f);
    // Radius plus offset reach 30 + 16 = 46 px below the panel. The panel caches leave a margin of
    // 48 px, so a larger shadow needs a larger shadowMargin there too.
    drawShadow (g, shape, juce::Colour (0x8c000000), 30, { 0, 16 });
    drawShadow (g, shape, juce::Colour (0x99000000), 5, { 0, 2 });
}

void drawPanelFace (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, bool accentBar)
{
    const auto shape = roundedRectPath (r, 16.0f);

    // The base gradient is opaque and hides what is behind it; the accent tint and the top
    // highlight that follow are translucent and depend on it.
    g.setGradientFill (verticalGradient (juce::Colour (0xff2a2630), r.getY(), juce::Colour (0xff15131a), r.getBottom()));
    g.fillPath (shape);

    g.setGradientFill ({ accent.withAlpha ((juce::uint8) 0x1c), r.getTopLeft(), transparent, r.getCentre(), false });
    g.fillPath (shape);

    g.setGradientFill (verticalGradient (juce::Colour (0x0dffffff), r.getY(), transparent, r.getY() + 0.35f * r.getHeight()));
    g.fillPath (shape);

    // The two inner stops keep the sides of the outline faint: the light falls off within the top
    // 12 % and the dark builds up only in the last 12 %.
    auto edge = verticalGradient (juce::Colour (0x38ffffff), r.getY(), juce::Colour (0x8c000000), r.getBottom());
    edge.addColour (0.12, juce::Colour (0x0fffffff));
    edge.addColour (0.88, juce::Colour (0x05ffffff));
    g.setGradientFill (edge);
    g.strokePath (shape, juce::PathStrokeType (1.2f));

    if (accentBar)
    {
        // Starts and ends 16 px from the corners, the length of the corner radius, so the bar runs
        // along the straight part of the left edge. A panel 32 px high or less gets a bar of no
        // height.
        const auto bar = roundedRectPath (clampedRect (r.getX() + 1.0f, r.getY() + 16.0f, 3.0f, r.getHeight() - 32.0f), 1.5f);
        drawShadow (g, bar, accent.withAlpha ((juce::uint8) 0x99), 8, {});
        g.setColour (accent);
        g.fillPath (bar);
    }
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint, float radius)
{
    drawInset (g, r, radius);

    // Leaves 3 px of the sunken field visible as a frame, with the corner radius reduced to suit
    // the smaller shape.
    const auto inner = clampedRect (r.getX() + 3.0f, r.getY() + 3.0f, r.getWidth() - 6.0f, r.getHeight() - 6.0f);
    const auto innerRadius = juce::jmax (0.0f, radius - 2.0f);

    // The edge point is the corner, so the glow spreads over half the diagonal and reaches the
    // opaque dark colour just there.
    g.setGradientFill (radial (tint.withAlpha ((juce::uint8) 0x1a), inner.getCentre(), juce::Colour (0xff0b0a0e), inner.getTopLeft()));
    g.fillRoundedRectangle (inner, innerRadius);

    g.setColour (juce::Colour (0x05ffffff));

    for (auto y = inner.getY() + 2.0f; y < inner.getBottom(); y += 3.0f)
        g.fillRect (clampedRect (inner.getX() + 2.0f, y, inner.getWidth() - 4.0f, 1.0f));

    const auto glossHeight = 0.45f * inner.getHeight();
    g.setGradientFill (verticalGradient (juce::Colour (0x0fffffff), inner.getY(), transparent, inner.getY() + glossHeight));
    g.fillPath (roundedRectPath (inner.withHeight (glossHeight), innerRadius));
}

void drawGlowDot (juce::Graphics& g, juce::Point<float> c, juce::Colour colour, float level)
{
    // level scales the three layers differently: 0.8 gives a halo alpha of 0.36, a core at 0.92 of
    // its brightness and a highlight alpha of 0.4. At 0 the halo and highlight vanish, but the
    // core stays at 0.6. The alphas are limited to 0..1, so a level above 1 cannot push them out
    // of range.
    g.setGradientFill (radial (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f * level)), c, transparent, c.translated (9.0f, 0.0f)));
    g.fillEllipse (c.x - 9.0f, c.y - 9.0f, 18.0f, 18.0f);

    g.setColour (colour.withMultipliedBrightness (0.6f + 0.4f * level));
    g.fillEllipse (c.x - 3.5f, c.y - 3.5f, 7.0f, 7.0f);

    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.5f * level)));
    // Its centre lies 1 px left of and above the dot's centre, as if lit from the top left.
    g.fillEllipse (c.x - 2.25f, c.y - 2.25f, 2.5f, 2.5f);
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour colour)
{
    g.setColour (colour.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (r, r.getHeight() / 2.0f);
    g.setColour (colour);
    g.drawText (text, r, juce::Justification::centred, true);
}

void drawSectionHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour)
{
    const auto cy = area.getY() + area.getHeight() / 2;
    drawGlowDot (g, { (float) area.getX() + 4.0f, (float) cy }, colour, 0.8f);

    const auto indent = juce::jmin (16, area.getWidth());
    const auto x = area.getX() + indent;
    auto w = area.getWidth() - indent;

    g.setFont (capsFont (12.0f));
    g.setColour (colour);
    const auto tw = drawTextColumn (g, text, x, area.getY(), w, area.getHeight(), 8);
    w -= tw;

    const auto gap = juce::jmin (6, w);
    const auto lx = (float) (x + tw + gap);
    const auto length = (float) (w - gap);
    g.setGradientFill ({ colour.withAlpha ((juce::uint8) 0x59), lx, (float) cy, transparent, lx + length, (float) cy, false });
    g.fillRect (lx, (float) cy, length, 1.0f);
}

// Draws from the left and shrinks area to what remains on the right, so the caller can place
// further controls in it; the returned rectangle is the same one. With an area of 300 by 30 and a
// title 80 px wide, the icon takes 30, the indent 12 and the title 86, which leaves 172 before any
// subText.
juce::Rectangle<int> drawIconTitle (juce::Graphics& g, juce::Rectangle<int>& area, int iconKind, juce::Colour colour,
                                    const juce::String& title, const juce::String& subText)
{
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    const auto ax = (float) area.getX(), ay = (float) area.getY(), ah = (float) area.getHeight();
    const auto tile = clampedRect (ax + 1.0f, ay + 1.0f, (float) s - 2.0f, ah - 2.0f);

    g.setColour (colour.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (tile, 7.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (clampedRect (ax + 1.5f, ay + 1.5f, (float) s - 3.0f, ah - 3.0f), 7.0f, 1.0f);
    drawIcon (g, tile.reduced (0.24f * tile.getWidth()), iconKind, colour);

    // s is at most the width, so the indent is not negative even in a narrow area.
    const auto indent = juce::jmin (12, area.getWidth() - s);
    auto x = area.getX() + s + indent;
    auto w = area.getWidth() - s - indent;

    g.setFont (capsFont (14.0f));
    g.setColour (colour);
    const auto tw = drawTextColumn (g, title, x, area.getY(), w, area.getHeight(), 6);
    x += tw;
    w -= tw;

    if (subText.isNotEmpty())
    {
        // The gap is taken only when there is a subText; without one the remainder starts directly
        // after the title's column.
        const auto gap = juce::jmin (10, w);
        g.setFont (uiFont (13.0f));
        g.setColour (juce::Colour (0x8cf2ede6));
        const auto sw = drawTextColumn (g, subText, x + gap, area.getY(), w - gap, area.getHeight(), 4);
        x += gap + sw;
        w -= gap + sw;
    }

    area = { x, area.getY(), w, area.getHeight() };
    return area;
}

// Reads overview as pairs of signed bytes, the negated first and the second competing for the
// peak, and gives one bar height for every 2 px of width. No pairs, or a width below 4, give an
// empty list.
std::vector<float> waveformBarHeights (const std::vector<std::int8_t>& overview, float width, float height)
{
    const auto pairs = (int) (overview.size() / 2);

    if (pairs == 0 || width < 4.0f)
        return {};

    const auto bars = juce::jmax (1, (int) (width / 2.0f));
    std::vector<float> heights ((size_t) bars);

    for (int i = 0; i < bars; ++i)
    {
        // The product is formed in 64 bits, since bars times pairs can exceed an int for a long
        // overview.
        const auto first = (int) ((juce::int64) i * pairs / bars);
        // With fewer pairs than bars the range would be empty, so each bar takes at least one
        // pair. With 3 pairs and 6 bars, bars 0 and 1 both show pair 0.
        const auto last = juce::jmin (pairs, juce::jmax (first + 1, (int) ((juce::int64) (i + 1) * pairs / bars)));
        int peak = 0;

        for (auto p = first; p < last; ++p)
            peak = juce::jmax (peak, -(int) overview[(size_t) (2 * p)], (int) overview[(size_t) (2 * p + 1)]);

        heights[(size_t) i] = juce::jmax (1.0f, (float) peak * height / 127.0f);
    }

    return heights;
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> r, const std::vector<std::int8_t>& overview,
                   juce::Colour colour, float position, float restAlpha)
{
    const auto heights = waveformBarHeights (overview, r.getWidth(), r.getHeight());
    const auto bars = (int) heights.size();
    const auto played = towardsWhite (colour, 2, 3);
    const auto rest = colour.withAlpha (juce::jlimit (0.0f, 1.0f, restAlpha));

    // The bars are 1.4 px wide: plain rectangles, filled as two lists, look the same as rounded
    // ones and cost a fraction of a path each.
    juce::RectangleList<float> playedBars, restBars;

    for (int i = 0; i < bars; ++i)
    {
        const auto u = heights[(size_t) i];
        // A bar counts as played once position has passed its left edge: 0.25 with 10 bars marks
        // bars 0, 1 and 2. A negative position marks none.
        auto& list = position >= 0.0f && position > (float) i / (float) bars ? playedBars : restBars;
        list.addWithoutMerging ({ r.getX() + 2.0f * (float) i, r.getCentreY() - u / 2.0f, 1.4f, u });
    }

    g.setColour (played);
    g.fillRectList (playedBars);
    g.setColour (rest);
    g.fillRectList (restBars);

    // Beyond 1 the bars all count as played, but no position line is drawn.
    if (bars > 0 && position >= 0.0f && position <= 1.0f)
    {
        const Rect line (r.getX() + position * r.getWidth() - 0.75f, r.getY(), 1.5f, r.getHeight());
        juce::Path path;
        path.addRectangle (line);
        // The glow is painted before the line, which would otherwise be tinted by it.
        drawShadow (g, path, towardsWhite (colour, 5, 7), 8, {});
        g.setColour (juce::Colours::white);
        g.fillRect (line);
    }
}

juce::Image makeBackground (int width, int height)
{
    // At least 1 by 1, so that there is a valid image to draw into whatever size is asked for.
    const auto w = juce::jmax (1, width), h = juce::jmax (1, height);
    const auto fw = (float) w, fh = (float) h;
    // The image is not cleared, because the opaque base gradient fills all of it first.
    juce::Image image (juce::Image::RGB, w, h, false);
    juce::Graphics g (image);

    juce::ColourGradient base (juce::Colour (0xff131117), 0.0f, 0.0f, juce::Colour (0xff0a090c), fw, fh, false);
    base.addColour (0.5, juce::Colour (0xff0e0d11));
    g.setGradientFill (base);
    g.fillAll();

    // The two coloured glows have fixed radii of 720 and 820 px, so they cover a smaller share of
    // a larger window.
    g.setGradientFill (radial (juce::Colour (0xffff9e33).withAlpha ((juce::uint8) 0x26), {}, transparent, { 720.0f, 0.0f }));
    g.fillAll();

    g.setGradientFill (radial (juce::Colour (0xff4ddbcc).withAlpha ((juce::uint8) 0x1a), { fw, fh }, transparent, { fw + 820.0f, fh }));
    g.fillAll();

    // Darkens outwards from a point slightly above the middle. It comes after the glows and dims
    // them too, while the dot grid below is drawn on top and keeps its strength.
    g.setGradientFill (radial (transparent, { fw / 2.0f, 0.45f * fh }, juce::Colour (0x8c000000), { 0.0f, 1.1f * fh }));
    g.fillAll();

    g.setColour (juce::Colour (0x09ffffff));

    for (int y = 12; y < h; y += 22)
        for (int x = 12; x < w; x += 22)
            g.fillRect ((float) x, (float) y, 1.3f, 1.3f);

    return image;
}
}
