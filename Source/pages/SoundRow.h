#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "packs/Pack.h"

#include <functional>
#include <optional>

/** One row of the SAMPLER page's sound list: it draws the sound its page hands it, lit when it
    is the loaded sound. A press calls onPress with the row; a drag of more than 6 px drags the
    sound's file out. */
class SoundRow : public juce::Component
{
public:
    /** What the row draws: nothing without a sound. */
    struct Item
    {
        std::optional<vd::Sound> sound;
        bool loaded = false;
    };

    SoundRow();
    ~SoundRow() override;

    /** Shows the item as row newRow and repaints. */
    void setRow (int newRow, Item newItem);
    int getRow() const noexcept { return row; }
    const Item& getItem() const noexcept { return item; }

    std::function<void (int row)> onPress;

    /** The name a row shows for a sound file's base name: what follows its first "_", with
        every "_" as a space; the whole base name when that leaves nothing to show. */
    static juce::String displayName (const juce::File& file);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    Item item;
    int row = -1;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundRow)
};
