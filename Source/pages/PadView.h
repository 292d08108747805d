#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/PaintCache.h"
#include "packs/Pack.h"

class KitPanel;

/** One of the KIT page's sixteen pads: its sound's colour, label and key, the note, the lock
    and the flash while it plays. A press selects and plays the pad (a right click opens its
    menu); a drag of more than 6 px drags the sound's file out. */
class PadView : public juce::Component
{
public:
    PadView (KitPanel& panel, int padIndex);
    ~PadView() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int getPadIndex() const noexcept { return padIndex; }

    /** The part of the pad that its paint covers opaquely whatever the pad shows, in the
        pad's coordinates: what lies behind it there is never seen. */
    juce::Rectangle<int> opaqueArea() const;

private:
    float bodyWidth() const;
    float bodyHeight() const;

    KitPanel& panel;
    const int padIndex;
    bool dragStarted = false;
    vd::PaintCache cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadView)
};

namespace vd
{
/** The label a pad shows: the category's singular name (or the subkind's), then the sound's number. */
juce::String padLabel (const Sound& sound);

/** The two parts of a pad's label: its category name and its name. */
juce::StringArray padLabelParts (const Sound& sound);

/** What a pad's face draws and where, for a body of the width and height whose top is at
    bodyTop: the note, the "EMPTY" text, the key, the label and the status dot, no two of them
    overlapping. The label is one line when it fits, else its category and its name on lines
    of their own (each cut with an ellipsis), so that no word is broken; the key line is left
    out when the label's lines would not fit beside it. */
struct PadFace
{
    struct Areas
    {
        juce::Rectangle<float> note, empty, key, label, dot;
    } areas;

    juce::String key;
    juce::StringArray lines;
    juce::Font font;
    float lineHeight = 0.0f;
};

PadFace padFace (const Sound* sound, float bodyWidth, float bodyTop, float bodyHeight);

/** The translated singular name of a category; any other id comes back unchanged. */
juce::String padCategoryName (const juce::String& category);

}
