#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "packs/Pack.h"
#include "pages/BrowseLayout.h"

#include <functional>
#include <optional>

namespace vd
{
/** One row of the BROWSE sound list: it draws the sound its page hands it and reports presses,
    drags and releases through its callbacks, with its row. */
class SampleRow : public juce::Component
{
public:
    /** What the row draws: nothing without a sound. */
    struct Item
    {
        std::optional<Sound> sound;
        bool selected = false;
        bool playing = false;
        bool favourite = false;
        /** The list shows the Favourites: the second line names the sound's pack too. */
        bool inFavourites = false;
        /** Where the preview plays in the sound (0..1) while it plays. */
        float playPosition = -1.0f;
    };

    SampleRow();

    /** Shows the item as row newRow and repaints. */
    void setRow (int newRow, Item newItem);
    int getRow() const { return row; }
    const Item& getItem() const { return item; }
    bool hasStartedDrag() const { return dragStarted; }

    /** A press off the star, with its event. */
    std::function<void (int row, const juce::MouseEvent&)> onPress;
    /** A press on the star. */
    std::function<void (int row)> onStarPress;
    /** The first move of more than 6 px in a press off the star. */
    std::function<void (int row)> onDragOut;
    /** The release of a press off the star. */
    std::function<void()> onRelease;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    Item item;
    int row = -1;
    bool dragStarted = false;
    bool starClicked = false;
    /** Where the mouse hovers over the row, when it does. */
    std::optional<juce::Point<int>> hoverPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRow)
};

/** The font of a row's length text. */
juce::Font sampleLengthFont();

/** The columns of a sound's row with its length text and key pill fitted (fitSampleRowTexts). */
SampleRowColumns sampleRowTextColumns (const Sound& sound, int width, int height);

/** A five-pointed star, first point up, filled with a glow or drawn as an outline. */
void drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool filled);
}
