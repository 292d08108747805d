#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/PaintCache.h"
#include "packs/Pack.h"

#include <functional>
#include <optional>

/** One row of the KIT page's candidate list: the sound's dot, file name and waveform, shaded
    when it is the selected pad's sound. A press calls onPress with the row (the page puts the
    sound on the selected pad); a drag of more than 6 px drags its file out. */
class CandidateRow : public juce::Component
{
public:
    /** What the row draws: nothing without a sound. */
    struct Item
    {
        std::optional<vd::Sound> sound;
        bool onPad = false;
    };

    CandidateRow();
    ~CandidateRow() override;

    std::function<void (int row)> onPress;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Shows the item as row newRow and repaints. */
    void setRow (int newRow, Item newItem);
    int getRow() const noexcept { return row; }
    const Item& getItem() const noexcept { return item; }

private:
    void paintSound (juce::Graphics& g, const vd::Sound& sound, bool onPad, bool hover) const;

    Item item;
    int row = -1;
    bool dragStarted = false;
    vd::PaintCache cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CandidateRow)
};
