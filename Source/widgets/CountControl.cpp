/*
 * Shows a whole-number count and lets the user change it with two buttons, a bar, a draggable
 * number and the mouse wheel. resized lays out the rectangles that hitArea tests and the paint
 * methods draw. Edits from the mouse all end in setValue, which limits the value, repaints and
 * reports the change. hoverArea and pressedArea carry the pointer's state from the mouse handlers
 * to painting, where paintFrame draws the parts that do not depend on the value and the label,
 * segments and number go on top.
 */
#include "widgets/CountControl.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "widgets/KeptComponentImage.h"

#include <cmath>

namespace
{
const juce::Colour textColour (0xfff2ede6), dimText (0x8cf2ede6), faintText (0x47f2ede6);

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven (double value)
{
    return (int) std::nearbyint (value);
}
}

std::array<int, 4> CountControl::labelWidths {};

CountControl::CountControl (const juce::String& labelText, juce::Colour labelColour)
    : label (labelText), colour (labelColour)
{
    // Needed for the outline that paint draws under isMouseOver: the pointer can enter over
    // Area::none, where mouseMove sees no change and does not repaint.
    setRepaintsOnMouseActivity (true);
    vd::keepDrawingAsImage (*this);
}

void CountControl::setValue (int newValue, bool notify)
{
    // Limited before the comparison, so pushing further at either end neither repaints nor calls
    // onChange.
    newValue = juce::jlimit (minimumValue, maximumValue, newValue);

    if (newValue == value)
        return;

    // Stored before onChange runs, so the callback already reads the new value.
    value = newValue;
    repaint();

    if (notify && onChange)
        onChange();
}

// Measures the widest category name instead of this control's own label, so the bars of equally
// wide controls start at the same x. The result is kept per language for all controls, with 0
// meaning not yet measured.
int CountControl::labelWidth()
{
    auto& width = labelWidths[(size_t) juce::jlimit (0, 3, vd::currentLanguage())];

    if (width == 0)
    {
        const auto font = vd::uiFont (13.5f, juce::Font::bold);

        for (const auto& category : vd::soundCategories)
            width = juce::jmax (width, (int) std::ceil (font.getStringWidthFloat (vd::tr (category.pluralName))));
    }

    return width;
}

void CountControl::resized()
{
    const auto w = getWidth(), h = getHeight();
    juce::Rectangle<int> content (8, 5, juce::jmax (0, w - 16), juce::jmax (0, h - 10));

    // Each call cuts its piece off the right edge of what is left, so the order of these lines is
    // the layout from right to left.
    plusBounds = content.removeFromRight (24);
    numberBounds = content.removeFromRight (38);
    minusBounds = content.removeFromRight (24);
    content.removeFromRight (10);

    const auto rest = content.getWidth();
    // The bar gets what the label leaves, from 24 to 140 pixels, but no more than there is. At
    // width 300 the rest is 188; a label width of 100 leaves 56 for the bar, which starts at 8 +
    // 188 - 56 = 140.
    const auto barWidth = juce::jmin (rest, juce::jlimit (24, 140, rest - labelWidth() - 32));
    barBounds = { 8 + rest - barWidth, 5, barWidth, juce::jmax (0, h - 10) };
}

CountControl::Area CountControl::hitArea (juce::Point<int> position) const
{
    if (minusBounds.contains (position))  return Area::minus;
    if (plusBounds.contains (position))   return Area::plus;
    if (numberBounds.contains (position)) return Area::number;
    // The bar also reacts 6 pixels above and below its bounds, but no further to the sides.
    if (barBounds.expanded (0, 6).contains (position)) return Area::bar;
    return Area::none;
}

void CountControl::setFromBarPosition (float x)
{
    // Positions beyond the ends are limited, so dragging past them holds the end value. With the
    // bar at 140 and 56 wide, x = 154 gives 0.25. The jmax avoids dividing by zero when the bar
    // has no width.
    const auto t = juce::jlimit (0.0, 1.0, ((double) x - barBounds.getX()) / juce::jmax (1, barBounds.getWidth()));
    setValue (roundHalfEven (t * maximumValue), true);
}

void CountControl::mouseMove (const juce::MouseEvent& event)
{
    const auto area = hitArea (event.getPosition());

    // The cursor and the picture change only when the pointer crosses into another area, not on
    // each move.
    if (area == hoverArea)
        return;

    hoverArea = area;

    if (area == Area::bar || area == Area::number)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (area == Area::minus || area == Area::plus)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

void CountControl::mouseExit (const juce::MouseEvent&)
{
    hoverArea = Area::none;
    repaint();
}

void CountControl::mouseDown (const juce::MouseEvent& event)
{
    const auto area = hitArea (event.getPosition());
    // The start value and the pressed area stay fixed until release, so a drag keeps acting on the
    // part where it began even when the pointer leaves it.
    dragStartValue = value;
    pressedArea = area;
    const auto step = event.mods.isShiftDown() ? 4 : 1;

    if (area == Area::minus)
        setValue (value - step, true);
    else if (area == Area::plus)
        setValue (value + step, true);
    else if (area == Area::bar)
        setFromBarPosition (event.position.x);

    repaint();
}

void CountControl::mouseDrag (const juce::MouseEvent& event)
{
    if (pressedArea == Area::bar)
    {
        setFromBarPosition (event.position.x);
    }
    else if (pressedArea == Area::number)
    {
        // Measured from the press, not from the last event, so rounding does not add up. Moving 10
        // pixels right and 6 up gives (10 + 6) / 4 = 4 steps; y grows downwards, hence the minus.
        const auto offset = event.position - event.mouseDownPosition;
        const auto dx = roundHalfEven (offset.x), dy = roundHalfEven (offset.y);
        setValue (dragStartValue + (dx - dy) / 4, true);
    }
}

void CountControl::mouseUp (const juce::MouseEvent&)
{
    pressedArea = Area::none;
    repaint();
}

void CountControl::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (hitArea (event.getPosition()) == Area::number)
        setValue (defaultValue, true);
}

void CountControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The stronger axis decides, and the horizontal one is negated. Only the sign is used below,
    // so each event moves the value by one however large its delta.
    const auto d = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;

    if (d != 0.0f)
        setValue (value + (d > 0.0f ? 1 : -1), true);
}

//==============================================================================
juce::String CountControl::numberText() const
{
    return value > 0 ? juce::String (value) : vd::tr ("off");
}

void CountControl::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const bool lit = value > 0;
    // Hovering and pressing change the round buttons inside paintFrame, so the resting look is
    // used only when neither applies.
    const auto atRest = pressedArea == Area::none && hoverArea == Area::none && ! isMouseOver();

    // The bar's bounds go along with the size because they also depend on the label width of the
    // current language. paintFrame must stay free of the value, colour and label, which differ
    // between controls.
    if (restingLook != nullptr && atRest)
        restingLook->draw (g, getLocalBounds(), barBounds.toString(), [this] (juce::Graphics& fg) { paintFrame (fg); });
    else
        paintFrame (g);

    if (isMouseOver())
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (vd::clampedRect (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 9.0f, 1.0f);
    }

    const juce::Point<float> dot (16.0f, (float) h / 2.0f);
    if (lit)
        vd::drawGlowDot (g, dot, colour, 0.9f);
    else
        vd::drawGlowDot (g, dot, faintText, 0.3f);

    // The label starts at 28 from a width of 40 up and moves left in narrower controls, to 18 at
    // width 30.
    const auto labelX = 12 + juce::jmin (16, juce::jmax (0, w - 24));
    g.setFont (vd::uiFont (13.5f, lit ? juce::Font::bold : juce::Font::plain));
    g.setColour (lit ? textColour : dimText);
    g.drawFittedText (vd::tr (label), labelX, 0, juce::jmax (0, barBounds.getX() - 8 - labelX), h,
                      juce::Justification::centredLeft, 1, 0.8f);

    paintSegments (g);

    g.setFont (vd::textFont (14.0f, juce::Font::bold));
    g.setColour (lit ? textColour : faintText);
    g.drawText (numberText(), numberBounds, juce::Justification::centred, true);
}

float CountControl::trackTop() const
{
    // Centres the 10-pixel track in the bar: with y 5 and height 30 it starts at 15.
    return (float) barBounds.getY() + ((float) barBounds.getHeight() - 10.0f) / 2.0f;
}

void CountControl::paintFrame (juce::Graphics& g) const
{
    vd::drawInset (g, getLocalBounds().toFloat(), 9.0f);
    vd::drawInset (g, { (float) barBounds.getX(), trackTop(), (float) barBounds.getWidth(), 10.0f }, 3.0f);
    paintRoundButton (g, minusBounds, Area::minus, vd::iconMinus);
    paintRoundButton (g, plusBounds, Area::plus, vd::iconPlus);
}

void CountControl::paintSegments (juce::Graphics& g) const
{
    const auto bar = barBounds.toFloat();
    const auto trackY = trackTop();
    const auto innerWidth = juce::jmax (0.0f, bar.getWidth() - 6.0f);
    // About one segment per 5 pixels: a 140-pixel bar has 134 inside, so 26 segments with a pitch
    // of about 5.15, of which 1.5 is the gap.
    const auto n = juce::jmax (4, (int) (innerWidth / 5.0f));
    const auto pitch = innerWidth / (float) n;
    // Any value above 0 lights at least one segment, even where the rounded share is 0. The cast
    // to double keeps the division from dropping the fraction.
    const auto k = value == 0 ? 0 : juce::jmax (1, roundHalfEven ((double) value * n / maximumValue));

    // The unlit segments share one colour and are filled as one path; they lie at least a pixel
    // apart, so that each pixel is covered as by its own fill.
    juce::Path unlit;

    for (int i = 0; i < n; ++i)
    {
        const auto x = bar.getX() + 3.0f + (float) i * pitch;

        if (i >= k)
        {
            unlit.addRoundedRectangle (x, trackY + 3.0f, pitch - 1.5f, 4.0f, 1.0f);
            continue;
        }

        // The lit segments brighten towards the right, up to 1.2 times the colour's own brightness
        // at the last one, capped at 1. With four lit, the factors run from 0.8625 to 1.2.
        const auto brightness = juce::jmin (1.0f, ((float) (i + 1) * 0.45f / (float) juce::jmax (1, k) + 0.75f) * colour.getBrightness());
        g.setColour (colour.withBrightness (brightness));
        g.fillRoundedRectangle (x, trackY + 3.0f, pitch - 1.5f, 4.0f, 1.0f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillPath (unlit);

    if (k > 0)
    {
        juce::Path glow;
        // One rectangle spans all lit segments and their gaps, so the glow is drawn once as a
        // continuous strip.
        glow.addRectangle (bar.getX() + 3.0f, trackY + 3.0f, pitch * (float) k, 4.0f);
        vd::drawShadow (g, glow, colour.withAlpha ((juce::uint8) 0x59), 6, {});
    }
}

void CountControl::paintRoundButton (juce::Graphics& g, juce::Rectangle<int> box, Area area, int iconKind) const
{
    const bool pressed = pressedArea == area, hovered = hoverArea == area;
    // A pressed button sits one pixel lower, and its shadow below is lighter and closer, so it
    // looks pushed in.
    const auto circle = juce::Rectangle<float> (21.0f, 21.0f).withCentre (box.toFloat().getCentre())
                            .translated (0.0f, pressed ? 1.0f : 0.0f);

    juce::Path disc;
    disc.addEllipse (circle);
    vd::drawShadow (g, disc, juce::Colours::black.withAlpha (pressed ? 0.3f : 0.6f), 3, { 0, pressed ? 1 : 2 });

    g.setGradientFill (vd::verticalGradient (juce::Colour (hovered ? 0xff45414d : 0xff3a3641), circle.getY(),
                                             juce::Colour (0xff222027), circle.getBottom()));
    g.fillPath (disc);

    g.setGradientFill (vd::verticalGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x40), circle.getY(),
                                             juce::Colours::black.withAlpha ((juce::uint8) 0x80), circle.getBottom()));
    g.strokePath (disc, juce::PathStrokeType (1.0f));

    // The 6.5-pixel margin centres the 8-pixel icon in the 21-pixel disc, and the icon moves with
    // the disc when pressed.
    vd::drawIcon (g, { circle.getX() + 6.5f, circle.getY() + 6.5f, 8.0f, 8.0f }, iconKind, hovered ? textColour : dimText);
}
