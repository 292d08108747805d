/*
 * Drives a CountControl with synthetic mouse events and checks its value, its onChange calls, its
 * number text and its painting. The fixture turns bar fractions into points and counts the calls
 * in changes, which tests reset or carry on as they need. The last test stands apart: it paints
 * controls that share a cached look beside identical ones that do not, and allows a small
 * difference between the images. Tests that switch the shared language index end by setting it to
 * 0.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "PageFixtures.h"
#include "TestHelpers.h"
#include "look/Fonts.h"
#include "widgets/CountControl.h"

#include <functional>

namespace
{
using vdtest::centreOf;
using vdtest::mouseEvent;

/** A control wide enough for a 140-px bar, counting its onChange calls. */
class GuiCountControl : public ::testing::Test
{
protected:
    CountControl control { "Kicks", juce::Colour (0xffff5c75) };
    int changes = 0;

    GuiCountControl()
    {
        control.setSize (600, 34);
        control.onChange = [this] { ++changes; };
    }

    // Fraction 0 is the bar's left edge and 1 its right; values outside that range give points
    // beyond the ends, which the drag cases use.
    juce::Point<float> barAt (float fraction) const
    {
        const auto bar = control.getBarBounds().toFloat();
        return { bar.getX() + fraction * bar.getWidth(), bar.getCentreY() };
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        control.mouseDown (mouseEvent (control, at, mods));
        control.mouseUp (mouseEvent (control, at, mods));
    }

    // The move and the release also pass on where the press happened. The press itself counts as
    // input, so a drag that starts on the bar can change the value twice.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        control.mouseDown (mouseEvent (control, from));
        control.mouseDrag (mouseEvent (control, to, {}, from));
        control.mouseUp (mouseEvent (control, to, {}, from));
    }
};

TEST_F (GuiCountControl, ButtonsAndTheBarSetTheValueWithinItsLimits)
{
    // The fractions below assume this width is reached at 600 px, so it is checked before anything
    // is pressed.
    ASSERT_EQ (control.getBarBounds().getWidth(), 140);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto minus = centreOf (control.getMinusBounds()), plus = centreOf (control.getPlusBounds());

    struct Case
    {
        const char* name;
        int start;
        std::function<void()> act;
        // calls is the number of onChange calls expected; a gesture that leaves the value as it
        // was must make none.
        int value, calls;
    };
    // The range is 0 to 64 and shift steps by 4, so 62 stops at 64 instead of 66. Bar drags report
    // twice: pressing at 0.2 moves 16 to about 13, then the drag goes on to the limit. On the
    // number, 4 px make one step and right and up add together: 8 + 4 = 12 px gives 16 + 3 = 19,
    // while 3 px gives nothing. The bar also takes presses 5.5 px above its top edge, but not 7
    // px.
    const Case cases[] = {
        { "plus", 16, [&] { press (plus); }, 17, 1 },
        { "shift plus near the top", 62, [&] { press (plus, shift); }, 64, 1 },
        { "minus at 0", 0, [&] { press (minus); }, 0, 0 },
        { "shift minus", 16, [&] { press (minus, shift); }, 12, 1 },
        { "bar's left edge", 16, [&] { press (barAt (0.0f)); }, 0, 1 },
        { "bar's middle", 16, [&] { press (barAt (0.5f)); }, 32, 1 },
        { "6 px above the bar", 16, [&] { press (barAt (0.5f) - juce::Point<float> (0.0f, (float) control.getBarBounds().getHeight() / 2.0f + 5.5f)); }, 32, 1 },
        { "7 px above the bar", 16, [&] { press ({ barAt (0.5f).x, (float) control.getBarBounds().getY() - 7.0f }); }, 16, 0 },
        { "dragged past the right end", 16, [&] { drag (barAt (0.2f), barAt (1.5f)); }, 64, 2 },
        { "dragged past the left end", 16, [&] { drag (barAt (0.2f), barAt (-0.5f)); }, 0, 2 },
        { "number dragged right 8 and up 4", 16, [&] { drag (centreOf (control.getNumberBounds()), centreOf (control.getNumberBounds()) + juce::Point<float> (8.0f, -4.0f)); }, 19, 1 },
        { "number dragged 3 px", 16, [&] { drag (centreOf (control.getNumberBounds()), centreOf (control.getNumberBounds()) + juce::Point<float> (3.0f, 0.0f)); }, 16, 0 },
        { "number dragged far down", 16, [&] { drag (centreOf (control.getNumberBounds()), centreOf (control.getNumberBounds()) + juce::Point<float> (0.0f, 400.0f)); }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        control.setValue (c.start, false);
        // Cleared after the start value is set, so that only the gesture is counted.
        changes = 0;
        c.act();
        EXPECT_EQ (control.value, c.value) << c.name;
        EXPECT_EQ (changes, c.calls) << c.name;
    }
}

TEST_F (GuiCountControl, DoubleClickAndWheel)
{
    const auto number = centreOf (control.getNumberBounds());
    // The control starts at its default, so resetting it changes nothing and stays quiet.
    control.mouseDoubleClick (mouseEvent (control, number));
    EXPECT_EQ (changes, 0);

    control.setValue (40, false);
    control.mouseDoubleClick (mouseEvent (control, number));
    EXPECT_EQ (control.value, 16);
    // One call in all: the double click reported its reset, and setValue with false did not report
    // the 40.
    EXPECT_EQ (changes, 1);

    // Only the number resets on a double click. On the bar it neither resets nor sets the value,
    // which would be about 58 at 0.9.
    control.mouseDoubleClick (mouseEvent (control, barAt (0.9f)));
    EXPECT_EQ (control.value, 16);

    const auto wheel = [this] (float dx, float dy) {
        // The empty braces also clear the flags, so the event is neither reversed nor inertial.
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        control.mouseWheelMove (mouseEvent (control, {}), details);
        return control.value;
    };

    // One event is one step however large its delta, and an event without movement is ignored.
    EXPECT_EQ (wheel (0.0f, 0.2f), 17);
    EXPECT_EQ (wheel (-0.5f, 0.1f), 18);
    EXPECT_EQ (wheel (0.5f, -0.1f), 17);
    EXPECT_EQ (wheel (0.0f, 0.0f), 17);

    // setValue limits its argument itself, so callers may pass numbers outside 0 to 64.
    control.setValue (200, false);
    EXPECT_EQ (control.value, 64);
    control.setValue (-3, false);
    EXPECT_EQ (control.value, 0);
}

TEST_F (GuiCountControl, ZeroReadsOffInTheLanguageShownAndFitsTheNumberBox)
{
    // Indexed by language. CharPointer_UTF8 is needed because juce::String takes a plain char
    // literal as ASCII.
    const juce::String expected[] = { "off", "nada", juce::CharPointer_UTF8 ("\xe5\x85\xb3\xe9\x97\xad"),
                                      juce::CharPointer_UTF8 ("\xe3\x82\xaa\xe3\x83\x95") };

    for (int index = 0; index < 4; ++index)
    {
        vd::setLanguageIndex (index);
        control.setValue (0, false);
        EXPECT_EQ (control.numberText(), expected[index]) << index;
        // Measured in the 14-point bold font, since a translated word can be wider than two
        // digits.
        EXPECT_LE (vd::textFont (14.0f, juce::Font::bold).getStringWidthFloat (control.numberText()),
                   (float) control.getNumberBounds().getWidth())
            << index;

        control.setValue (64, false);
        EXPECT_EQ (control.numberText(), "64") << index;
    }

    vd::setLanguageIndex (0);
}
}

TEST (CountControlLook, ControlsSharingTheirRestingLookDrawAsEachDrawnAlone)
{
    // Declared before the controls that are handed it, so it is destroyed after them.
    vd::PaintCache look;
    CountControl shared[] = { { "Kicks", juce::Colour (0xffff5c75) }, { "Chords", juce::Colour (0xff6cb8ff) } };
    // Same names and colours as the shared pair, so the cache is the only thing that can make the
    // images differ.
    CountControl alone[] = { { "Kicks", juce::Colour (0xffff5c75) }, { "Chords", juce::Colour (0xff6cb8ff) } };

    const auto draw = [] (CountControl& control)
    {
        juce::Image image (juce::Image::ARGB, control.getWidth(), control.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // An opaque background makes half-transparent edges blend to comparable colours.
        g.fillAll (juce::Colour (0xff1a1820));
        control.paintEntireComponent (g, true);
        return image;
    };

    for (int i = 0; i < 2; ++i)
    {
        shared[i].shareRestingLook (look);
        shared[i].setValue (12 + 40 * i, false);
        alone[i].setValue (12 + 40 * i, false);
    }

    // At 330 px the bar takes the room the widest label of the language leaves: its well moves.
    for (const auto& [language, width, hovered] : { std::tuple { 0, 600, false }, { 0, 330, false }, { 2, 330, false }, { 2, 330, true } })
    {
        vd::setLanguageIndex (language);

        for (int i = 0; i < 2; ++i)
            for (auto* control : { &shared[i], &alone[i] })
            {
                control->setSize (width, 30);
                // setSize calls resized only when the size changes. Going from language 0 to 2 at
                // 330 px keeps the size, so the layout for the new labels has to be asked for.
                control->resized();

                // No event ends the hover again, so the hovered case has to be the last in the
                // list.
                if (hovered)
                    control->mouseMove (mouseEvent (*control, centreOf (control->getMinusBounds())));
            }

        // Each drawn twice: the first met directly, then through the shared look.
        for (int paint = 0; paint < 2; ++paint)
            for (int i = 0; i < 2; ++i)
                EXPECT_LE (vdtest::largestDifference (draw (shared[i]), draw (alone[i])), 3)
                    << "language " << language << ", width " << width << (hovered ? ", hovered" : "") << ", control " << i;
    }

    vd::setLanguageIndex (0);
}
