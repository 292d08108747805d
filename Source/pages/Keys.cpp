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

void Keys::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> a, bool isDown, bool isOver,
                          juce::Colour, juce::Colour)
{
    const auto r = vd::clampedRect (a.getX() + 1.0f, a.getY(), a.getWidth() - 2.0f, a.getHeight() - 2.0f);

    if (isDown)
        g.setGradientFill (vd::verticalGradient (juce::Colour (0xffffbd6b), r.getY(), amber, r.getBottom()));
    else
        g.setGradientFill (vd::verticalGradient (brightnessTimes (juce::Colour (0xffe9e4dc), isOver ? 1.05f : 0.95f), r.getY(),
                                                 juce::Colour (0xffb9b2a8), r.getBottom()));

    g.fillRoundedRectangle (r, 3.0f);

    if (isSliceKey (note) && ! isDown)
    {
        g.setColour (amber.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (r, 3.0f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // The C labels and the root dot sit in the band the black keys leave free.
    const auto band = labelBand (r, a.getY() + getBlackNoteLength());
    const auto labelHeight = juce::jmin (11.0f, band.getHeight() - (showsRootDot (note) ? 8.0f : 0.0f));

    if (showsRootDot (note))
        vd::drawGlowDot (g, { r.getCentreX(), juce::jmax (band.getY() + labelHeight + 3.0f, r.getBottom() - 10.0f) }, amber, 1.0f);

    if (note % 12 == 0 && labelHeight > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.setFont (vd::textFont (8.5f));
        g.drawText (juce::MidiMessage::getMidiNoteName (note, true, true, 3), band.withHeight (labelHeight),
                    juce::Justification::centred, false);
    }
}

juce::Rectangle<float> Keys::labelBand (juce::Rectangle<float> whiteKey, float blackKeyBottom)
{
    const auto top = juce::jlimit (whiteKey.getY(), whiteKey.getBottom(), blackKeyBottom + 1.0f);
    return { whiteKey.getX(), top, whiteKey.getWidth(), whiteKey.getBottom() - top };
}

void Keys::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> a, bool isDown, bool isOver, juce::Colour)
{
    const auto r = vd::clampedRect (a.getX() + 0.5f, a.getY(), a.getWidth() - 1.0f, a.getHeight());

    if (isDown)
        g.setGradientFill (vd::verticalGradient (amber, r.getY(), juce::Colour (0xffb67024), r.getBottom()));
    else
        g.setGradientFill (vd::verticalGradient (brightnessTimes (juce::Colour (0xff3a3641), isOver ? 1.2f : 1.0f), r.getY(),
                                                 juce::Colour (0xff121015), r.getBottom()));

    g.fillRoundedRectangle (r, 2.5f);

    if (isSliceKey (note) && ! isDown)
    {
        g.setColour (amber.withAlpha ((juce::uint8) 89));
        g.fillRoundedRectangle (r, 2.5f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle ({ r.getX() + 0.22f * r.getWidth(), r.getY() + 2.0f, 0.56f * r.getWidth(), 0.35f * r.getHeight() }, 2.0f);

    if (showsRootDot (note))
        vd::drawGlowDot (g, { r.getCentreX(), r.getBottom() - 8.0f }, amber, 1.0f);
}
