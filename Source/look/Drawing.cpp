#include "look/Drawing.h"

#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/KeptImages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vd
{
namespace
{
    using Rect = juce::Rectangle<float>;

    const juce::Colour transparent = juce::Colours::transparentBlack;

    juce::ColourGradient radial (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, juce::Point<float> edge)
    {
        return { inner, centre, outer, edge, true };
    }

    /** Each channel c becomes 255 - (255 - c) * keep, truncated (keep = numerator / denominator);
        alpha kept. */
    juce::Colour towardsWhite (juce::Colour c, int numerator, int denominator)
    {
        const auto move = [=] (juce::uint8 channel)
        { return (juce::uint8) (255 - ((255 - channel) * numerator + denominator - 1) / denominator); };

        return juce::Colour (move (c.getRed()), move (c.getGreen()), move (c.getBlue()), c.getAlpha());
    }

    /** Draws text left-aligned in a column as wide as the text plus padding (at most the width
        given) and returns the column's width. */
    int drawTextColumn (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, int padding)
    {
        const auto column = juce::jmin (width, (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text)) + padding);
        g.drawText (text, juce::Rectangle<int> (x, y, column, height), juce::Justification::centredLeft, true);
        return column;
    }
}

juce::Image opaqueCopy (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    juce::Image copy (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);

    // Premultiplied colours are what the pixels give over black, which is what the copy shows.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto* pixel = (const juce::PixelARGB*) from.getPixelPointer (x, y);
            auto* target = (juce::PixelRGB*) to.getPixelPointer (x, y);
            target->setARGB (255, pixel->getRed(), pixel->getGreen(), pixel->getBlue());
        }

    return copy;
}

juce::ColourGradient verticalGradient (juce::Colour top, float y1, juce::Colour bottom, float y2)
{
    return { top, 0.0f, y1, bottom, 0.0f, y2, false };
}

juce::Colour brightenedBy (juce::Colour c, float amount)
{
    const auto move = [=] (juce::uint8 channel)
    { return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - (float) (255 - channel) / (1.0f + amount))); };

    return juce::Colour (move (c.getRed()), move (c.getGreen()), move (c.getBlue()), c.getAlpha());
}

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

namespace
{
    /** Draws what paint draws into area (plus margin around it) through an image kept for the
        key: rendered at the area's size and fractional position when the drawing comes back a
        second time, then blended. opaqueCore,
        relative to the area, is where paint covers every pixel fully: that part is copied
        rather than blended, which halves the cost of a large panel. Under a scaling transform it
        paints directly, so that nothing is drawn blurred. */
    template <typename Paint>
    void drawThroughImage (juce::Graphics& g, juce::Rectangle<float> area, int margin, ShapeKey key,
                           juce::Rectangle<float> opaqueCore, Paint&& paint)
    {
        if (! juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f) || area.isEmpty())
            return paint (g, area);

        const juce::Point<float> whole (std::floor (area.getX()), std::floor (area.getY()));
        const auto inImage = area.translated ((float) margin - whole.x, (float) margin - whole.y);
        key.mix (inImage.getX()).mix (inImage.getY()).mix (inImage.getWidth()).mix (inImage.getHeight()).mix (margin);

        // A drawing met for the first time (a new size while the window is resized, a page's
        // first paint) is painted directly: it is kept only when it comes back.
        if (! recentImages().keptOrSeen (key.hash))
            return paint (g, area);

        // A copy (images share their pixels): the next get may move or drop the kept entries.
        const auto image = recentImages().get (key.hash, [&]
        {
            juce::Image layer (juce::Image::ARGB, (int) std::ceil (inImage.getRight()) + margin,
                               (int) std::ceil (inImage.getBottom()) + margin, true, juce::SoftwareImageType());
            juce::Graphics lg (layer);
            paint (lg, inImage);
            return layer;
        });

        const juce::Point<int> origin ((int) whole.x - margin, (int) whole.y - margin);
        const auto coreInImage = opaqueCore.translated (inImage.getX(), inImage.getY());
        const auto core = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (coreInImage.getX()), (int) std::ceil (coreInImage.getY()),
                                                                    (int) std::floor (coreInImage.getRight()), (int) std::floor (coreInImage.getBottom()))
                              .getIntersection (image.getBounds());
        g.setOpacity (1.0f); // an image takes the opacity of the current colour

        if (core.isEmpty())
            return g.drawImageAt (image, origin.x, origin.y);

        const auto coreImage = recentImages().get (key.mix ('c').hash, [&] { return opaqueCopy (image, core); });

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.excludeClipRegion (core + origin);
            g.drawImageAt (image, origin.x, origin.y);
        }

        g.drawImageAt (coreImage, origin.x + core.getX(), origin.y + core.getY());
    }
}

juce::ColourGradient wordmarkGradient (juce::Rectangle<float> area)
{
    juce::ColourGradient gradient (juce::Colour (0xffffbd6b), area.getX(), area.getY(),
                                   juce::Colour (0xffff5c75), area.getRight(), area.getY(), false);
    gradient.addColour (0.45, juce::Colour (0xffff9e33));
    return gradient;
}

namespace
{
    /** An inset's darker fade at its top (transparent below its end). */
    juce::ColourGradient insetFadeGradient (juce::Rectangle<float> r)
    {
        return verticalGradient (juce::Colour (0x8c000000), r.getY(), transparent, r.getY() + juce::jmin (0.4f * r.getHeight(), 14.0f));
    }
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    // A dark fill, then a darker fade at the top (transparent below its end).
    const auto dark = juce::Colour (0x8c000000);
    fillVerticalLayers (g, r, radius, { verticalGradient (dark, r.getY(), dark, r.getBottom()) });
    fillVerticalLayers (g, r, radius, { insetFadeGradient (r) });

    g.setGradientFill (verticalGradient (juce::Colour (0x99000000), r.getY(), juce::Colour (0x1affffff), r.getBottom()));
    g.drawRoundedRectangle (clampedRect (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f), radius, 1.0f);
}

// The drawings that drawPanel and drawScreen keep as images.
namespace
{
/** The whole pixels that lie inside the area. */
juce::Rectangle<int> wholePixelsIn (juce::Rectangle<float> area)
{
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()),
                                                     (int) std::floor (area.getRight()), (int) std::floor (area.getBottom()));
}

void paintPanel (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, bool accentBar)
{
    const auto shape = roundedRectPath (r, 16.0f);

    // The body is opaque 5 px inside its edge (its corners' radius is 16) and hides the
    // shadows there.
    const auto hidden = wholePixelsIn (r.reduced (5.0f));
    drawShadow (g, r, 16.0f, juce::Colour (0x8c000000), 30, { 0, 16 }, hidden);
    drawShadow (g, r, 16.0f, juce::Colour (0x99000000), 5, { 0, 2 }, hidden);

    const juce::ColourGradient accentFade (accent.withAlpha ((juce::uint8) 0x1c), r.getTopLeft(), transparent, r.getCentre(), false);
    fillVerticalLayers (g, r, 16.0f, { verticalGradient (juce::Colour (0xff2a2630), r.getY(), juce::Colour (0xff15131a), r.getBottom()),
                                       verticalGradient (juce::Colour (0x0dffffff), r.getY(), transparent, r.getY() + 0.35f * r.getHeight()) },
                        &accentFade);

    auto edge = verticalGradient (juce::Colour (0x38ffffff), r.getY(), juce::Colour (0x8c000000), r.getBottom());
    edge.addColour (0.12, juce::Colour (0x0fffffff));
    edge.addColour (0.88, juce::Colour (0x05ffffff));
    g.setGradientFill (edge);
    g.strokePath (shape, juce::PathStrokeType (1.2f));

    if (accentBar)
    {
        const auto barArea = clampedRect (r.getX() + 1.0f, r.getY() + 16.0f, 3.0f, r.getHeight() - 32.0f);
        drawShadow (g, barArea, 1.5f, accent.withAlpha ((juce::uint8) 0x99), 8, {});
        g.setColour (accent);
        g.fillPath (roundedRectPath (barArea, 1.5f));
    }
}

/** The layers of a screen inside its inset: a radial tint, scan lines and a gloss at the top. */
struct ScreenLayers
{
    ScreenLayers (juce::Rectangle<float> r, juce::Colour tint, float radius)
        : inner (clampedRect (r.getX() + 3.0f, r.getY() + 3.0f, r.getWidth() - 6.0f, r.getHeight() - 6.0f)),
          innerRadius (juce::jmax (0.0f, radius - 2.0f)),
          glow (radial (tint.withAlpha ((juce::uint8) 0x1a), inner.getCentre(), juce::Colour (0xff0b0a0e), inner.getTopLeft())),
          gloss (inner.withHeight (0.45f * inner.getHeight())),
          glossFade (verticalGradient (juce::Colour (0x0fffffff), gloss.getY(), transparent, gloss.getBottom()))
    {
    }

    /** Whether a scan line lies on row y (lines start 2 px into the inside, one every 3 rows). */
    bool lineOn (int y) const { return (y - (int) inner.getY() - 2) % 3 == 0 && (float) y >= inner.getY() + 2.0f; }

    /** Draws the layers; the scan lines only where skipped does not hold them whole. */
    void draw (juce::Graphics& g, const juce::RectangleList<int>& skipped, bool radialFromRows) const
    {
        if (radialFromRows)
            fillRadialRoundedRect (g, inner, innerRadius, glow);
        else
        {
            g.setGradientFill (glow);
            g.fillPath (roundedRectPath (inner, innerRadius));
        }

        g.setColour (lineColour);

        for (auto y = inner.getY() + 2.0f; y < inner.getBottom(); y += 3.0f)
        {
            const auto line = clampedRect (inner.getX() + 2.0f, y, inner.getWidth() - 4.0f, 1.0f);

            if (! skipped.containsRectangle (line.getSmallestIntegerContainer()))
                g.fillRect (line);
        }

        fillVerticalLayers (g, gloss, innerRadius, { glossFade });
    }

    const juce::Rectangle<float> inner;
    const float innerRadius;
    const juce::ColourGradient glow;
    const juce::Rectangle<float> gloss;
    const juce::ColourGradient glossFade;
    const juce::Colour lineColour { 0x05ffffff };
};

/** The whole pixels inside a screen at whole-pixel places where every layer covers every pixel
    and each row's layers but the radial tint are one colour: the columns of the scan lines, the
    rows between the inside's corners, without the rows of the gloss's lower corners. */
juce::RectangleList<int> screenCore (const ScreenLayers& layers)
{
    const auto& inner = layers.inner;
    const auto whole = [] (float v) { return std::floor (v) == v; };

    if (! whole (inner.getX()) || ! whole (inner.getY()) || ! whole (inner.getRight()))
        return {};

    const auto columns = juce::Range<int> ((int) inner.getX() + 2, (int) inner.getRight() - 2);
    const auto rows = juce::Range<int> ((int) std::ceil (inner.getY() + layers.innerRadius), (int) std::floor (inner.getBottom() - layers.innerRadius));
    const auto glossCorners = juce::Range<int> ((int) std::floor (layers.gloss.getBottom() - layers.innerRadius), (int) std::ceil (layers.gloss.getBottom()));
    juce::RectangleList<int> core;

    if (columns.getLength() <= 0)
        return core;

    for (const auto& part : { juce::Range<int> (rows.getStart(), juce::jmin (rows.getEnd(), glossCorners.getStart())),
                              juce::Range<int> (juce::jmax (rows.getStart(), glossCorners.getEnd()), rows.getEnd()) })
        if (part.getLength() > 0)
            core.addWithoutMerging ({ columns.getStart(), part.getStart(), columns.getLength(), part.getLength() });

    return core;
}

void paintScreen (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint, float radius)
{
    const ScreenLayers layers (r, tint, radius);
    const auto core = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f ? screenCore (layers) : juce::RectangleList<int>();

    if (core.isEmpty())
    {
        drawInset (g, r, radius);
        return layers.draw (g, {}, true);
    }

    // Around the core the layers are drawn as they are; inside it they are composited row by
    // row into one image, which takes one blend where each layer would take one.
    const auto coreRows = juce::Range<int> (core.getBounds().getY(), core.getBounds().getBottom());
    {
        juce::Graphics::ScopedSaveState saved (g);

        for (const auto& part : core)
            g.excludeClipRegion (part);

        drawInset (g, r, radius);
        layers.draw (g, core, false);
    }

    const auto dark = juce::Colour (0x8c000000).getPixelARGB();
    const auto insetFade = verticalRowColours (insetFadeGradient (r), coreRows);
    const auto gloss = verticalRowColours (layers.glossFade, coreRows);
    const auto line = layers.lineColour.getPixelARGB();

    const auto none = transparent.getPixelARGB();
    const auto layersOfRow = [&] (int y) -> RadialRowLayers
    {
        const auto row = (size_t) (y - coreRows.getStart());
        return { { dark, insetFade[row].getPixelARGB() }, { layers.lineOn (y) ? line : none, gloss[row].getPixelARGB() } };
    };

    for (const auto& part : core)
        fillRadialBetweenRowLayers (g, part, layers.glow, layersOfRow);
}
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, bool accentBar)
{
    // The margin holds the soft shadow: 31 px around the panel and 16 px more below it.
    // The body is opaque inside its rounded corners and antialiased edge.
    const auto body = clampedRect (2.0f, 16.0f, area.getWidth() - 4.0f, area.getHeight() - 32.0f);
    drawThroughImage (g, area, 48, ShapeKey().mix ('p').mix (accent.getARGB()).mix (accentBar), body,
                      [accent, accentBar] (juce::Graphics& pg, juce::Rectangle<float> r) { paintPanel (pg, r, accent, accentBar); });
}

juce::Rectangle<int> panelBody (juce::Rectangle<int> area)
{
    return area.reduced (2, 16);
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour tint, float radius)
{
    drawThroughImage (g, area, 1, ShapeKey().mix ('d').mix (tint.getARGB()).mix (radius), {},
                      [tint, radius] (juce::Graphics& sg, juce::Rectangle<float> r) { paintScreen (sg, r, tint, radius); });
}

void drawGlowDot (juce::Graphics& g, juce::Point<float> c, juce::Colour colour, float level)
{
    g.setGradientFill (radial (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f * level)), c, transparent, c.translated (9.0f, 0.0f)));
    g.fillEllipse (c.x - 9.0f, c.y - 9.0f, 18.0f, 18.0f);

    g.setColour (colour.withMultipliedBrightness (0.6f + 0.4f * level));
    g.fillEllipse (c.x - 3.5f, c.y - 3.5f, 7.0f, 7.0f);

    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.5f * level)));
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

int iconTitleWidth (int height, const juce::String& title, const juce::String& subText)
{
    const auto textWidth = [] (const juce::Font& font, const juce::String& text)
    { return (int) std::ceil (font.getStringWidthFloat (text)); };
    const auto sub = subText.isEmpty() ? 0 : 10 + textWidth (uiFont (13.0f), subText) + 4;
    return height + 12 + textWidth (capsFont (14.0f), title) + 6 + sub;
}

std::vector<float> waveformBarHeights (const std::vector<std::int8_t>& overview, float width, float height)
{
    const auto pairs = (int) (overview.size() / 2);

    if (pairs == 0 || width < 4.0f)
        return {};

    const auto bars = juce::jmax (1, (int) (width / 2.0f));
    std::vector<float> heights ((size_t) bars);

    for (int i = 0; i < bars; ++i)
    {
        const auto first = (int) ((juce::int64) i * pairs / bars);
        const auto last = juce::jmin (pairs, juce::jmax (first + 1, (int) ((juce::int64) (i + 1) * pairs / bars)));
        int peak = 0;

        for (auto p = first; p < last; ++p)
            peak = juce::jmax (peak, -(int) overview[(size_t) (2 * p)], (int) overview[(size_t) (2 * p + 1)]);

        heights[(size_t) i] = juce::jmax (1.0f, (float) peak * height / 127.0f);
    }

    return heights;
}

namespace
{
/** Fills the overview's bars and returns how many there are. */
int paintWaveformBars (juce::Graphics& g, juce::Rectangle<float> r, const std::vector<std::int8_t>& overview,
                       juce::Colour colour, float position, float restAlpha)
{
    const auto heights = waveformBarHeights (overview, r.getWidth(), r.getHeight());
    const auto bars = (int) heights.size();

    // One list for the played bars and one for the rest: filling a few hundred bars one by
    // one costs far more than filling them together. At 1.4 px wide, a bar's rounded ends
    // would differ from square ones by a fraction of a pixel, which a path costs far more to fill.
    juce::RectangleList<float> playedBars, restBars;

    for (int i = 0; i < bars; ++i)
    {
        const auto u = heights[(size_t) i];
        auto& list = position >= 0.0f && position > (float) i / (float) bars ? playedBars : restBars;
        list.addWithoutMerging ({ r.getX() + 2.0f * (float) i, r.getCentreY() - u / 2.0f, 1.4f, u });
    }

    g.setColour (towardsWhite (colour, 2, 3));
    g.fillRectList (playedBars);
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, restAlpha)));
    g.fillRectList (restBars);
    return bars;
}
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> r, const std::vector<std::int8_t>& overview,
                   juce::Colour colour, float position, float restAlpha)
{
    // A sound at rest looks the same at every repaint: its bars are kept as an image.
    if (position < 0.0f)
    {
        ShapeKey key;
        key.mix ('w').mix (colour.getARGB()).mix (restAlpha);

        for (auto level : overview)
            key.mix (level);

        return drawThroughImage (g, r, 1, key, {}, [&] (juce::Graphics& bg, juce::Rectangle<float> area)
                                 { paintWaveformBars (bg, area, overview, colour, position, restAlpha); });
    }

    if (paintWaveformBars (g, r, overview, colour, position, restAlpha) > 0 && position <= 1.0f)
    {
        const Rect line (r.getX() + position * r.getWidth() - 0.75f, r.getY(), 1.5f, r.getHeight());
        juce::Path path;
        path.addRectangle (line);
        drawShadow (g, path, towardsWhite (colour, 5, 7), 8, {});
        g.setColour (juce::Colours::white);
        g.fillRect (line);
    }
}
}
