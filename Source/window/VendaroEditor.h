#pragma once

#include "look/DefaultFonts.h"
#include "look/LookAndFeel.h"
#include "pages/BrowserPanel.h"
#include "pages/KitPanel.h"
#include "pages/MakePanel.h"
#include "pages/SamplerPanel.h"
#include "window/FooterBar.h"
#include "widgets/FrameTicker.h"
#include "window/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VendaroProcessor;

/** The plug-in's window: the header with the page buttons and the engine status banner,
    the four pages, the footer, the settings menu, the dialogs and the update check. */
class VendaroEditor : public juce::AudioProcessorEditor,
                      public juce::ChangeListener
{
public:
    using SafeEditor = juce::Component::SafePointer<VendaroEditor>;

    explicit VendaroEditor (VendaroProcessor& processor);
    ~VendaroEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** Hidden or taken off its window: the editor's own windows close (see closeOwnWindows). */
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The tooltips' window lives while the mouse is over the editor (its timer polls the mouse):
        made when the mouse enters the editor or a child, deleted on the tick after it left. */
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /** Every 33 ms, on the display's refresh: the MIDI light, the keys the host played, the
        language, the banner's animation, about three times a second whether the editor is still
        seen, and the tooltips' window once the mouse has left. */
    void tick();

    /** Shows a page (0 MAKE, 1 BROWSE, 2 KIT, 3 SAMPLER); KIT and SAMPLER take the MIDI. */
    void setPage (int page);

    /** Sets every text of the editor and its pages for the current UI language. */
    void refreshTexts();

    /** Opens a newly made pack on the BROWSE page. */
    void showPackInBrowse (const juce::File& packFolder);

    //==============================================================================
    void showSettingsMenu();
    static void handleMenuResult (SafeEditor editor, int id);
    void choosePacksFolder();
    /** Makes the folder the one for new packs (an empty File: the default) and says so. */
    void applyPacksFolder (const juce::File& folder);

    //==============================================================================
    /** A message box with one OK button; title and text come translated. */
    void showMessage (const juce::String& title, const juce::String& text);
    void showAbout();
    /** Runs the continuation once the pack notice has been accepted, now or after it is shown. */
    void confirmBeforeMake (std::function<void()> continuation);
    void showPackNotice (std::function<void()> continuation);
    std::unique_ptr<juce::AlertWindow> makePackNoticeWindow();
    /** The pack notice's answer: accepting it stores that and runs the continuation. */
    static void acceptPackNotice (SafeEditor editor, juce::Component::SafePointer<juce::AlertWindow> dialog,
                                  int result, const std::function<void()>& continuation);
    /** Loads a pack's tracks and settings into the MAKE page, leaving out missing tracks. */
    void makeAgain (const vd::Pack& pack);

    static juce::String modelAuthorCredit();
    static juce::String aboutText();

    //==============================================================================
    void startUpdateCheck (bool manual);
    void scheduleAutoUpdateCheck();
    void showStoredUpdate();
    void handleUpdateResult (bool ok, const vd::updates::Release& release, bool manual);
    static VendaroEditor* getEditor (const SafeEditor& editor);

    //==============================================================================
    juce::TextButton& getPageButton (int page);
    juce::Component& getPage (int page);
    MakePanel& getMakePanel() { return makePanel; }
    BrowserPanel& getBrowserPanel() { return browserPanel; }
    FooterBar& getFooter() { return footer; }
    juce::AlertWindow* getOpenDialog() const { return openDialog.get(); }
    juce::Rectangle<int> getStripArea() const { return stripArea; }
    juce::Rectangle<int> getBannerArea() const { return bannerArea; }
    float getMidiLevel() const { return midiLevel; }
    bool hasTooltipWindow() const { return tooltipWindow != nullptr; }

private:
    std::array<juce::TextButton*, 4> pageButtons();
    std::array<juce::Component*, 4> pages();
    int firstPage() const;
    /** The pixels that the shown page covers opaquely, in the editor's coordinates. */
    juce::RectangleList<int> shownPageOpaqueAreas() const;
    void paintHeader (juce::Graphics& g);
    void paintBanner (juce::Graphics& g);
    /** A dialog of the editor in its look; it replaces (and deletes) an open one. */
    juce::AlertWindow& openNewDialog (std::unique_ptr<juce::AlertWindow> dialog);
    std::unique_ptr<juce::AlertWindow> makeDialog (const juce::String& title, const juce::String& text);
    /** Deletes the open dialog when it is still the one given. */
    void closeDialog (const juce::Component::SafePointer<juce::AlertWindow>& dialog);
    /** Closes, as cancelled, every window of the editor that lies outside it: its dialog, the
        packs-folder chooser, the pages' dialogs and the message boxes over the editor. */
    void closeOwnWindows();
    /** Closes the editor's own windows once it stops being seen (hidden by the host, or its
        window hidden). */
    void followVisibility();

    VendaroProcessor& processor;
    vd::DefaultFontScope defaultFonts;
    vd::LookAndFeel lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Image logo;
    juce::Image background;
    /** The parts of the background left unmade, under the page's opaque panels. */
    std::vector<juce::Rectangle<int>> backgroundHidden;
    juce::TextButton makeButton { "MAKE" }, browseButton { "BROWSE" }, kitButton { "KIT" }, samplerButton { "SAMPLER" };
    MakePanel makePanel;
    BrowserPanel browserPanel;
    KitPanel kitPanel;
    SamplerPanel samplerPanel;
    FooterBar footer;
    std::shared_ptr<vd::updates::Checker> updateChecker;
    std::unique_ptr<juce::AlertWindow> openDialog;
    std::unique_ptr<juce::FileChooser> folderChooser;
    int lastNoteOnCount = 0;
    float midiLevel = 0.0f;
    juce::Rectangle<int> stripArea;
    juce::Rectangle<int> bannerArea;
    float bannerPhase = 0.0f;
    int tickCount = 0;
    int shownLanguage = -1;
    bool wasOnScreen = false;
    bool mouseLeft = false;
    vd::FrameTicker ticker { *this, 33, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendaroEditor)
};
