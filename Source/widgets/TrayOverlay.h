#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One card of a choice tray. */
struct TrayItem
{
    int id = 0;               ///< what the callback receives; 0 means nothing was chosen
    int icon = 0;             ///< icon kind for vd::drawIcon
    juce::String title;       ///< shown in capitals
    juce::String subtitle;
    juce::Colour accent;
    bool enabled = true;      ///< a disabled card is dimmed and cannot be chosen
};

namespace vd
{
float easeOutCubic (float x);
}

/** A panel of large choice cards that drops down under the button that opened it. It covers the
    whole window, dims it and takes every click and key; a click on an enabled card chooses it, a
    click outside the panel or Escape dismisses it. After its closing animation it delivers the
    chosen id asynchronously, and only while the window still exists. It owns itself. */
class TrayOverlay : public juce::Component,
                    private juce::ComponentListener,
                    private juce::Timer
{
public:
    /** Opens a tray over the button's top-level component and returns at once. */
    static void show (juce::Button& button, const juce::String& title, std::vector<TrayItem> items,
                      std::function<void (int)> onChoice);

    ~TrayOverlay() override;

    /** The panel including its arrow zone, in the tray's coordinates. */
    juce::Rectangle<float> getPanelBounds() const noexcept { return panel; }
    float getArrowX() const noexcept { return arrowX; }
    juce::Rectangle<float> cardBounds (int index) const;

    /** The card whose rectangle holds the point, -1 for none. */
    int cardAt (juce::Point<float> p) const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    TrayOverlay (juce::Button& button, const juce::String& title, std::vector<TrayItem> items,
                 std::function<void (int)> onChoice);

    void layoutPanel();
    void close (int id);
    void finish();

    void componentBeingDeleted (juce::Component&) override;
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> button;
    juce::String title;
    std::vector<TrayItem> items;
    std::function<void (int)> onChoice;
    juce::Rectangle<float> panel;
    float arrowX = 0.0f;
    float progress = 0.0f;
    int hover = -1;
    int chosenId = 0;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE (TrayOverlay)
};
