#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SamplerPanel;

/** One row of the SAMPLER page's sound list. It keeps only its row number and looks its
    sound up through the page at every paint and press: a press loads the sound, a drag of
    more than 6 px drags its file out. */
class SoundRow : public juce::Component
{
public:
    explicit SoundRow (SamplerPanel& panel);
    ~SoundRow() override;

    void setRow (int newRow);
    int getRow() const noexcept { return row; }

    /** The name a row shows for a sound file's base name: what follows its first "_", with
        every "_" as a space; the whole base name when that leaves nothing to show. */
    static juce::String displayName (const juce::File& file);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    SamplerPanel& panel;
    int row = -1;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundRow)
};
