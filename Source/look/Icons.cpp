/*
 * Draws small single-colour icons as vector shapes whose main measures are fractions of the given
 * area, so one set of numbers serves different sizes. drawIcon sets the colour and picks a helper
 * by kind. Some helpers fill their shapes straight away; the others return a path that drawIcon
 * hands to strokeIcon, so those outlines share one rule for line width and round ends. The helpers
 * set no colour themselves and keep nothing between calls.
 */
#include "look/Icons.h"

namespace vd
{
namespace
{
    using Rect = juce::Rectangle<float>;

    // Negative sizes and radii become zero, so a tiny area gives an empty shape rather than an
    // inverted one.
    void fillRounded (juce::Graphics& g, float x, float y, float w, float h, float radius)
    {
        g.fillRoundedRectangle (x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h), juce::jmax (0.0f, radius));
    }

    // The list must hold at least one point, since the first is read before the end is checked. A
    // call starts its own sub-path, so several separate lines can be gathered in one path.
    void polyline (juce::Path& path, std::initializer_list<juce::Point<float>> points)
    {
        auto point = points.begin();
        path.startNewSubPath (*point);

        while (++point != points.end())
            path.lineTo (*point);
    }

    // The line is 0.11 of the icon's width but at least 1.4 px: a width of 20 gives 2.2, while a
    // width of 10 would give 1.1 and gets 1.4. Half of the line lies outside the path, so strokes
    // along the area's edge reach slightly beyond it.
    void strokeIcon (juce::Graphics& g, const juce::Path& path, float width)
    {
        if (! path.isEmpty())
            g.strokePath (path, juce::PathStrokeType (juce::jmax (1.4f, 0.11f * width),
                                                      juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
    }

    // The width is cut into six slots of u, with a bar of 0.6 u in the middle of its slot. At a
    // width of 24, u is 4 and the bars are 2.4 wide, starting at 0.8, 4.8 and so on. Bars grow
    // from the centre line up and down.
    void drawLevels (juce::Graphics& g, Rect r)
    {
        static constexpr float heights[] = { 0.35f, 0.7f, 1.0f, 0.55f, 0.85f, 0.4f };
        const auto u = r.getWidth() / 6.0f;

        for (int k = 0; k < 6; ++k)
        {
            const auto h = heights[k] * r.getHeight();
            fillRounded (g, r.getX() + (float) k * u + 0.2f * u, r.getCentreY() - h / 2.0f, 0.6f * u, h, 0.3f * u);
        }
    }

    // The side comes from the width alone: two squares of 0.42 leave a gap of 0.16 of it. The
    // vertical gap matches only when the area is square.
    void drawSquares (juce::Graphics& g, Rect r)
    {
        const auto s = 0.42f * r.getWidth();

        for (auto x : { r.getX(), r.getRight() - s })
            for (auto y : { r.getY(), r.getBottom() - s })
                fillRounded (g, x, y, s, s, 0.3f * s);
    }

    // The rows lie at 0.12, 0.37, 0.62 and 0.87 of the height.
    juce::Path textLines (Rect r)
    {
        static constexpr float lengths[] = { 1.0f, 0.7f, 0.85f, 0.5f };
        juce::Path path;

        for (int i = 0; i < 4; ++i)
        {
            const auto y = r.getY() + (0.12f + 0.25f * (float) i) * r.getHeight();
            polyline (path, { { r.getX(), y }, { r.getX() + lengths[i] * r.getWidth(), y } });
        }

        return path;
    }

    // The line at 0.4 of the height runs between the box's side edges and sets off the lid.
    juce::Path boxWithLid (Rect r)
    {
        juce::Path path;
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        path.addRoundedRectangle (x + 0.05f * w, y + 0.12f * h, 0.9f * w, 0.76f * h, 2.0f);
        polyline (path, { { x + 0.05f * w, y + 0.4f * h }, { x + 0.95f * w, y + 0.4f * h } });
        return path;
    }

    // Shaft, head and tray are separate sub-paths; the shaft and the head share the point at the
    // top centre, so their round joins merge.
    juce::Path exportArrow (Rect r)
    {
        juce::Path path;
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight(), cx = r.getCentreX();
        polyline (path, { { cx, y + 0.65f * h }, { cx, y } });
        polyline (path, { { cx - 0.28f * w, y + 0.28f * h }, { cx, y }, { cx + 0.28f * w, y + 0.28f * h } });
        polyline (path, { { x, y + 0.6f * h }, { x, y + h }, { x + w, y + h }, { x + w, y + 0.6f * h } });
        return path;
    }

    // The upright edge stands 0.15 of the width in from the left, while the tip touches the right
    // edge.
    void drawPlay (juce::Graphics& g, Rect r)
    {
        juce::Path path;
        path.addTriangle (r.getX() + 0.15f * r.getWidth(), r.getY(), r.getX() + 0.15f * r.getWidth(), r.getBottom(),
                          r.getRight(), r.getCentreY());
        g.fillPath (path);
    }

    void drawStop (juce::Graphics& g, Rect r)
    {
        const auto inset = 0.08f * r.getWidth();
        fillRounded (g, r.getX() + inset, r.getY() + inset, r.getWidth() - 2.0f * inset, r.getHeight() - 2.0f * inset, 2.0f);
    }

    // The horizontal bar is common to both signs; plus adds the upright one.
    juce::Path plusOrMinus (Rect r, bool plus)
    {
        juce::Path path;

        if (plus)
            polyline (path, { { r.getCentreX(), r.getY() }, { r.getCentreX(), r.getBottom() } });

        polyline (path, { { r.getX(), r.getCentreY() }, { r.getRight(), r.getCentreY() } });
        return path;
    }

    // The outline runs from the bottom left over the tab to the bottom right; closing the sub-path
    // adds the bottom edge.
    juce::Path folder (Rect r)
    {
        juce::Path path;
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        polyline (path, { { x, y + h }, { x, y + 0.1f * h }, { x + 0.4f * w, y + 0.1f * h }, { x + 0.5f * w, y + 0.25f * h },
                          { x + w, y + 0.25f * h }, { x + w, y + h } });
        path.closeSubPath();
        return path;
    }

    // Four curves join the tips at the top, right, bottom and left. Their control points lie just
    // k from the centre on both axes, which pulls the sides inwards: at a width of 20 the radius
    // is 10 and k is 1.12.
    void drawSparkle (juce::Graphics& g, Rect r)
    {
        const auto radius = r.getWidth() / 2.0f, k = 0.112f * radius;
        const auto cx = r.getCentreX(), cy = r.getCentreY();
        juce::Path path;
        path.startNewSubPath (cx, cy - radius);
        path.quadraticTo (cx + k, cy - k, cx + radius, cy);
        path.quadraticTo (cx + k, cy + k, cx, cy + radius);
        path.quadraticTo (cx - k, cy + k, cx - radius, cy);
        path.quadraticTo (cx - k, cy - k, cx, cy - radius);
        path.closeSubPath();
        g.fillPath (path);
    }

    // Three squares of 0.27 of the width leave two equal gaps. At a width of 20, s is 5.4 and step
    // is 7.3, so the third column starts at 14.6 and ends at 20. Rows use the same step.
    void drawGrid (juce::Graphics& g, Rect r)
    {
        const auto s = 0.27f * r.getWidth();
        const auto step = (r.getWidth() - 3.0f * s) / 2.0f + s;

        for (int i = 0; i < 9; ++i)
            fillRounded (g, r.getX() + (float) (i % 3) * step, r.getY() + (float) (i / 3) * step, s, s, 0.25f * s);
    }

    // The arc's angles count clockwise from twelve o'clock, so minus to plus a quarter turn is the
    // upper half. Its ends lie on the body's top edge at 0.42 of the height.
    void drawLock (juce::Graphics& g, Rect r)
    {
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        fillRounded (g, x + 0.08f * w, y + 0.42f * h, 0.84f * w, 0.58f * h, 0.12f * w);

        juce::Path shackle;
        shackle.addCentredArc (r.getCentreX(), y + 0.42f * h, 0.26f * w, 0.3f * h, 0.0f,
                               -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        strokeIcon (g, shackle, w);
    }

    void drawDie (juce::Graphics& g, Rect r)
    {
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        const auto inset = 0.04f * w;
        g.drawRoundedRectangle (x + inset, y + inset, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h - 2.0f * inset),
                                0.2f * w, juce::jmax (1.2f, 0.09f * w));

        // The three pips lie on the falling diagonal; subtracting half of d centres them on their
        // fractions.
        const auto d = 0.15f * w;

        for (auto f : { 0.3f, 0.5f, 0.7f })
            g.fillEllipse (x + f * w - d / 2.0f, y + f * h - d / 2.0f, d, d);
    }
}

void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, int kind, juce::Colour colour)
{
    // This must come before the switch, because the helpers draw with whatever colour is current.
    g.setColour (colour);
    const auto w = area.getWidth();

    switch (kind)
    {
        case iconLevels:  drawLevels (g, area); break;
        case iconSquares: drawSquares (g, area); break;
        case iconLines:   strokeIcon (g, textLines (area), w); break;
        case iconBox:     strokeIcon (g, boxWithLid (area), w); break;
        case iconExport:  strokeIcon (g, exportArrow (area), w); break;
        case iconPlay:    drawPlay (g, area); break;
        case iconStop:    drawStop (g, area); break;
        case iconPlus:    strokeIcon (g, plusOrMinus (area, true), w); break;
        case iconMinus:   strokeIcon (g, plusOrMinus (area, false), w); break;
        case iconFolder:  strokeIcon (g, folder (area), w); break;
        case iconSparkle: drawSparkle (g, area); break;
        case iconGrid:    drawGrid (g, area); break;
        case iconLock:    drawLock (g, area); break;
        case iconDie:     drawDie (g, area); break;
        default:          break;
    }
}
}
