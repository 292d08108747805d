#pragma once

#include "window/UpdateRelease.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip along the bottom of the editor: the program's name and version, the offer of
    a newer release with DOWNLOAD and a close mark, and the MENU button. */
class FooterBar : public juce::Component
{
public:
    FooterBar();

    /** Called when MENU is clicked. */
    std::function<void()> onMenu;

    /** Offers a release (an empty version withdraws the offer) and lays the buttons out again. */
    void setRelease (const vd::updates::Release& release);

    /** Shows DOWNLOAD and the close mark exactly while there is an offer; lays out again only
        after the offer changed. */
    void refresh();

    /** Sets the button texts and tooltips for the current UI language. */
    void refreshTexts();

    /** The larger of minimum and the button's text width in its text-button font, plus 26. */
    static int buttonWidth (juce::TextButton& button, int minimum);

    /** Opens the offered release's page (the answer carries no download for this system). */
    void openDownload();

    /** Never offers this version again in an automatic check, and withdraws the offer. */
    void dismissRelease();

    const vd::updates::Release& offeredRelease() const { return release; }
    juce::TextButton& getMenuButton() { return menuButton; }
    juce::TextButton& getDownloadButton() { return downloadButton; }
    juce::TextButton& getCloseButton() { return closeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool hasOffer() const;
    bool hasDownload() const;
    int labelWidth() const;

    juce::TextButton menuButton { "MENU" };
    juce::TextButton downloadButton { "DOWNLOAD" };
    juce::TextButton closeButton { juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) };
    vd::updates::Release release;
    int layoutMark = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBar)
};
