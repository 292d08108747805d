#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "packs/Pack.h"
#include "pages/BrowseLayout.h"

#include <optional>

class BrowserPanel;

namespace vd
{
/** One row of the BROWSE sound list. It keeps only its row number and looks its sound up
    through the page on every paint and click. */
class SampleRow : public juce::Component
{
public:
    explicit SampleRow (BrowserPanel& page);

    void setRow (int newRow);
    int getRow() const { return row; }
    bool hasStartedDrag() const { return dragStarted; }
    /** Whether the row was drawn playing or its sound plays now: a frame of playback changes it. */
    bool showsPlayback();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    BrowserPanel& page;
    int row = -1;
    bool dragStarted = false;
    bool starClicked = false;
    bool drawnPlaying = false;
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
