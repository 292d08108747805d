#pragma once

#include "look/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** How many sounds of one category a pack may get: a label with a status dot, a segment bar
    to click or drag, minus, the number and plus. */
class CountControl : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    enum class Area
    {
        none = 0,
        bar = 1,
        minus = 2,
        plus = 3,
        number = 4
    };

    static constexpr int minimumValue = 0, maximumValue = 64, defaultValue = 16;

    CountControl (const juce::String& label, juce::Colour colour);

    /** Clamps to 0..64; a changed value repaints and, when notify is set, calls onChange. */
    void setValue (int newValue, bool notify);

    /** Called after the user changed the value. */
    std::function<void()> onChange;

    /** The category's plural label in English; translated where it is drawn. */
    const juce::String label;
    const juce::Colour colour;
    int value = defaultValue;

    Area hitArea (juce::Point<int> position) const;
    juce::Rectangle<int> getBarBounds() const { return barBounds; }
    juce::Rectangle<int> getNumberBounds() const { return numberBounds; }
    juce::Rectangle<int> getMinusBounds() const { return minusBounds; }
    juce::Rectangle<int> getPlusBounds() const { return plusBounds; }

    /** The number as drawn: the value, or the translated "off" for 0. */
    juce::String numberText() const;

    /** The widest translated category label per language, measured once each. */
    static int labelWidth();

    /** Lets the control draw its frame at rest (its wells and round buttons, alike in every
        control of one size) through a cache it shares with the page's other controls, so that
        the frame is drawn once and copied into the others. The cache must outlive the control. */
    void shareRestingLook (vd::PaintCache& look) { restingLook = &look; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setFromBarPosition (float x);
    /** The top of the segments' well. */
    float trackTop() const;
    /** The wells and the round buttons. */
    void paintFrame (juce::Graphics& g) const;
    void paintSegments (juce::Graphics& g) const;
    void paintRoundButton (juce::Graphics& g, juce::Rectangle<int> box, Area area, int iconKind) const;

    int dragStartValue = 0;
    Area pressedArea = Area::none, hoverArea = Area::none;
    juce::Rectangle<int> barBounds, minusBounds, numberBounds, plusBounds;
    vd::PaintCache* restingLook = nullptr;

    static std::array<int, 4> labelWidths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CountControl)
};
