#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PaintCache.h"
#include "packs/Pack.h"

class KitPanel;

/** One row of the KIT page's candidate list: the sound's dot, file name and waveform, shaded
    when it is the selected pad's sound. A press puts it on the selected pad; a drag of more
    than 6 px drags its file out. */
class CandidateRow : public juce::Component
{
public:
    explicit CandidateRow (KitPanel& panel);
    ~CandidateRow() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void setRow (int newRow);
    int getRow() const noexcept { return row; }

private:
    void paintSound (juce::Graphics& g, const vd::Sound& sound, bool onPad, bool hover) const;

    KitPanel& panel;
    int row = -1;
    bool dragStarted = false;
    vd::PaintCache cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CandidateRow)
};
