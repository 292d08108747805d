#include "pages/Keys.h"

#include "look/Drawing.h"
#include "look/Fonts.h"

namespace
{
const juce::Colour amber { 0xffff9e33 };

juce::Colour brightnessTimes (juce::Colour c, float factor)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
}
}

Keys::Keys (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
{
    setOctaveForMiddleC (3);
    setAvailableRange (lowestKey, highestKey);
    setScrollButtonsVisible (false);
    setColour (keySeparatorLineColourId, juce::Colours::transparentBlack);
    setColour (shadowColourId, juce::Colours::transparentBlack);
    setColour (upDownButtonBackgroundColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (false);
}

Keys::~Keys() = default;

std::pair<int, int> Keys::rangeForMode (int rootNote, bool isSlice, int sliceCount)
{
    const int lowest = isSlice || rootNote >= 36 ? 36 : 24;
    const int highest = isSlice ? juce::jmax (96, 12 * ((sliceCount + 11) / 12 + 3)) : lowest + 60;
    return { lowest, highest };
}

void Keys::setRangeForMode (int rootNote, bool isSlice, int sliceCount)
{
    // The keyboard keeps its drawing as an image: the slice tint and the root dot are drawn
    // again when they move.
    if (rootNote != root || isSlice != slice || sliceCount != slices)
    {
        root = rootNote;
        slice = isSlice;
        slices = sliceCount;
        repaint();
    }

    const auto [lowest, highest] = rangeForMode (rootNote, isSlice, sliceCount);

    if (lowest == lowestKey && highest == highestKey)
        return;

    lowestKey = lowest;
    highestKey = highest;
    setAvailableRange (lowest, highest);
    resized();
    repaint();
}

bool Keys::isSliceKey (int note) const
{
    return slice && note >= 36 && note < 36 + slices;
}

bool Keys::showsRootDot (int note) const
{
    return note == root && ! slice;
}

void Keys::resized()
{
    juce::MidiKeyboardComponent::resized();

    int whiteKeys = 0;

    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        whiteKeys += isBlackKey (note) ? 0 : 1;

    const auto width = juce::jmax (1.0f, (float) getWidth() / (float) juce::jmax (whiteKeys, 1));

    if (! juce::approximatelyEqual (width, getKeyWidth()))
        setKeyWidth (width);
}

void Keys::drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> a, bool isDown, bool isOver, juce::Colour, juce::Colour)
{
    whiteKeysToDraw.push_back ({ note, a, isDown, isOver });
}

void Keys::drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> a, bool isDown, bool isOver, juce::Colour)
{
    blackKeysToDraw.push_back ({ note, a, isDown, isOver });
}

juce::Rectangle<float> Keys::labelBand (juce::Rectangle<float> whiteKey, float blackKeyBottom)
{
    const auto top = juce::jlimit (whiteKey.getY(), whiteKey.getBottom(), blackKeyBottom + 1.0f);
    return { whiteKey.getX(), top, whiteKey.getWidth(), whiteKey.getBottom() - top };
}

namespace
{
/** The keys' rounded bodies as one path, filled or stroked at once: keys never overlap, so one
    fill of them all draws what a fill of each does, at the cost of one edge table. */
template <typename Shape>
juce::Path keyShapes (const std::vector<Keys::KeyToDraw>& keys, Shape&& shape)
{
    juce::Path path;

    for (const auto& key : keys)
        if (const auto [r, corner] = shape (key); ! r.isEmpty())
            path.addRoundedRectangle (r, corner);

    return path;
}

/** The whole-pixel rows of rounded rectangles of one top and bottom that lie between their
    corners, and those of the corners above and below them. */
struct Rows
{
    float top, bottom;

    explicit Rows (juce::Rectangle<float> r, float corner)
        : top (std::ceil (r.getY() + corner)), bottom (juce::jmax (top, std::floor (r.getBottom() - corner))) {}
};

/** Fills rounded rectangles of one top and bottom, ordered left to right (the shapes, and as
    rectangles), with a vertical gradient: between the corners each row is one colour, filled as
    such for them all, which copies pixels where the gradient would look up each one; the
    corners' rows are filled with the gradient. Given an opaque ground colour (what lies under
    them), rectangles less than 3 px apart are filled as one span per row, and the gaps between
    them in the ground colour once for all rows. */
void fillInRows (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rects, const juce::Path& shapes, float corner,
                 const juce::ColourGradient& gradient, juce::Colour ground)
{
    const auto first = rects.front();
    const Rows rows (first, corner);
    const auto span = gradient.point2.y - gradient.point1.y;
    std::vector<juce::Rectangle<float>> spans;
    juce::RectangleList<float> gaps;

    for (const auto& r : rects)
    {
        if (! spans.empty() && ground.isOpaque() && r.getX() - spans.back().getRight() < 3.0f)
        {
            gaps.addWithoutMerging ({ spans.back().getRight(), rows.top, r.getX() - spans.back().getRight(), rows.bottom - rows.top });
            spans.back().setRight (r.getRight());
        }
        else
        {
            spans.push_back (r);
        }
    }

    for (auto y = rows.top; y < rows.bottom; y += 1.0f)
    {
        juce::RectangleList<float> row;

        for (const auto& r : spans)
            row.addWithoutMerging ({ r.getX(), y, r.getWidth(), 1.0f });

        g.setColour (gradient.getColourAtPosition (span > 0.0f ? juce::jlimit (0.0f, 1.0f, (y + 0.5f - gradient.point1.y) / span) : 0.0f));
        g.fillRectList (row);
    }

    g.setColour (ground);
    g.fillRectList (gaps);

    for (const auto& band : { first.withBottom (rows.top), first.withTop (rows.bottom) })
    {
        if (band.getHeight() <= 0.0f)
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, band.getY(), 1.0e5f, band.getHeight()).getSmallestIntegerContainer());
        g.setGradientFill (gradient);
        g.fillPath (shapes);
    }
}

/** Strokes the outlines of rounded rectangles of one top and bottom, 1 px wide, in the colour: their straight sides as columns of whole pixels, the rows of the corners as a stroke. */
void strokeInRows (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rects, const juce::Path& shapes, float corner,
                   juce::Colour colour)
{
    if (rects.empty())
        return;

    const auto first = rects.front();
    const Rows rows (first, corner);

    // A side covers two columns of whole pixels, each as much as an edge table gives it.
    for (const auto& r : rects)
        for (const auto x : { r.getX(), r.getRight() })
        {
            const auto left = juce::roundToInt ((x - 0.5f) * 256.0f);

            for (const auto& [column, level] : { std::pair { left >> 8, ((256 - (left & 255)) * 255) >> 8 }, { (left >> 8) + 1, ((left & 255) * 255) >> 8 } })
                if (level > 0)
                {
                    g.setColour (colour.withMultipliedAlpha ((float) level / 255.0f));
                    g.fillRect (column, (int) rows.top, 1, (int) (rows.bottom - rows.top));
                }
        }

    g.setColour (colour);

    for (const auto& band : { juce::Range<float> (first.getY() - 1.0f, rows.top), juce::Range<float> (rows.bottom, first.getBottom() + 1.0f) })
    {
        if (band.getLength() <= 0.0f)
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, band.getStart(), 1.0e5f, band.getLength()).getSmallestIntegerContainer());
        g.strokePath (shapes, juce::PathStrokeType (1.0f));
    }
}

/** How a key looks: 0 resting, 1 under the mouse, 2 held. */
int lookOf (const Keys::KeyToDraw& key)
{
    return key.isDown ? 2 : key.isOver ? 1 : 0;
}

/** Fills the bodies of the keys of each look at once, in the look's gradient, over the ground
    (transparent for keys that lie apart), and lays the tint over the slice keys that are not held. */
template <typename Body, typename Gradient>
void fillKeyBodies (juce::Graphics& g, const std::vector<Keys::KeyToDraw>& keys, const Keys& keyboard, float corner,
                    Body&& bodyOf, Gradient&& gradientFor, juce::Colour tint, juce::Colour ground)
{
    if (keys.empty())
        return;

    const auto first = bodyOf (keys.front());

    for (const auto look : { 0, 1, 2 })
    {
        const auto bodies = keyShapes (keys, [&] (const Keys::KeyToDraw& key)
        {
            return std::pair { lookOf (key) == look ? bodyOf (key) : juce::Rectangle<float>(), corner };
        });
        std::vector<juce::Rectangle<float>> bodyRects;

        for (const auto& key : keys)
            if (lookOf (key) == look)
                bodyRects.push_back (bodyOf (key));

        if (bodies.isEmpty())
            continue;

        fillInRows (g, bodyRects, bodies, corner, gradientFor (look, first.getY(), first.getBottom()), ground);
    }

    g.setColour (tint);
    g.fillPath (keyShapes (keys, [&] (const Keys::KeyToDraw& key)
    {
        return std::pair { keyboard.isSliceKey (key.note) && ! key.isDown ? bodyOf (key) : juce::Rectangle<float>(), corner };
    }));
}
}

void Keys::paint (juce::Graphics& g)
{
    whiteKeysToDraw.clear();
    blackKeysToDraw.clear();
    juce::MidiKeyboardComponent::paint (g); // the background; the keys are gathered
    paintWhiteKeys (g);
    paintBlackKeys (g);
}

void Keys::paintWhiteKeys (juce::Graphics& g) const
{
    const auto bodyOf = [] (const KeyToDraw& key)
    {
        const auto& a = key.area;
        return vd::clampedRect (a.getX() + 1.0f, a.getY(), a.getWidth() - 2.0f, a.getHeight() - 2.0f);
    };

    fillKeyBodies (g, whiteKeysToDraw, *this, 3.0f, bodyOf, [] (int look, float top, float bottom)
    {
        if (look == 2)
            return vd::verticalGradient (juce::Colour (0xffffbd6b), top, amber, bottom);

        return vd::verticalGradient (brightnessTimes (juce::Colour (0xffe9e4dc), look == 1 ? 1.05f : 0.95f), top, juce::Colour (0xffb9b2a8), bottom);
    }, amber.withAlpha ((juce::uint8) 64), findColour (whiteNoteColourId)); // the ground JUCE's keyboard fills

    std::vector<juce::Rectangle<float>> bodies;

    for (const auto& key : whiteKeysToDraw)
        bodies.push_back (bodyOf (key));

    strokeInRows (g, bodies, keyShapes (whiteKeysToDraw, [&] (const KeyToDraw& key) { return std::pair { bodyOf (key), 3.0f }; }), 3.0f,
                  juce::Colours::black.withAlpha ((juce::uint8) 89));

    for (const auto& key : whiteKeysToDraw)
    {
        // The C labels and the root dot sit in the band the black keys leave free.
        const auto r = bodyOf (key);
        const auto band = labelBand (r, key.area.getY() + getBlackNoteLength());
        const auto labelHeight = juce::jmin (11.0f, band.getHeight() - (showsRootDot (key.note) ? 8.0f : 0.0f));

        if (showsRootDot (key.note))
            vd::drawGlowDot (g, { r.getCentreX(), juce::jmax (band.getY() + labelHeight + 3.0f, r.getBottom() - 10.0f) }, amber, 1.0f);

        if (key.note % 12 == 0 && labelHeight > 0.0f)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
            g.setFont (vd::textFont (8.5f));
            g.drawText (juce::MidiMessage::getMidiNoteName (key.note, true, true, 3), band.withHeight (labelHeight),
                        juce::Justification::centred, false);
        }
    }
}

void Keys::paintBlackKeys (juce::Graphics& g) const
{
    const auto bodyOf = [] (const KeyToDraw& key)
    {
        const auto& a = key.area;
        return vd::clampedRect (a.getX() + 0.5f, a.getY(), a.getWidth() - 1.0f, a.getHeight());
    };

    fillKeyBodies (g, blackKeysToDraw, *this, 2.5f, bodyOf, [] (int look, float top, float bottom)
    {
        if (look == 2)
            return vd::verticalGradient (amber, top, juce::Colour (0xffb67024), bottom);

        return vd::verticalGradient (brightnessTimes (juce::Colour (0xff3a3641), look == 1 ? 1.2f : 1.0f), top, juce::Colour (0xff121015), bottom);
    }, amber.withAlpha ((juce::uint8) 89), juce::Colours::transparentBlack);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    g.fillPath (keyShapes (blackKeysToDraw, [&] (const KeyToDraw& key)
    {
        const auto r = bodyOf (key);
        return std::pair { juce::Rectangle<float> { r.getX() + 0.22f * r.getWidth(), r.getY() + 2.0f, 0.56f * r.getWidth(), 0.35f * r.getHeight() }, 2.0f };
    }));

    for (const auto& key : blackKeysToDraw)
        if (showsRootDot (key.note))
        {
            const auto r = bodyOf (key);
            vd::drawGlowDot (g, { r.getCentreX(), r.getBottom() - 8.0f }, amber, 1.0f);
        }
}
