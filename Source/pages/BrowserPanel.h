#pragma once

#include "look/PaintCache.h"
#include "packs/Pack.h"
#include "packs/PackList.h"
#include "pages/BrowseLayout.h"
#include "pages/BrowserExport.h"
#include "pages/SampleRow.h"
#include "widgets/FrameTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class VendaroProcessor;

/** The BROWSE page: the pack switcher, the categories, the searchable and sortable sound list
    with its preview, favourites, and the pack's actions. */
class BrowserPanel : public juce::Component,
                     public juce::ListBoxModel
{
public:
    explicit BrowserPanel (VendaroProcessor& processor);
    ~BrowserPanel() override;

    /** Called by MAKE AGAIN with the open pack. */
    std::function<void (const vd::Pack&)> onMakeAgain;

    //==============================================================================
    /** Reads the pack list again and refills the switcher, keeping the open pack selected. */
    void refreshPackList();

    /** Opens a pack folder or the Favourites folder; an empty path leaves the page without a pack. */
    void openPack (const juce::File& folder);

    /** "" (every category) followed by the categories the open pack has sounds of, in their order. */
    juce::StringArray categoriesInPack() const;

    /** The open pack's sounds of the category (every sound for an empty id). */
    int countInCategory (const juce::String& category) const;

    /** Applies every control text and tooltip in the current language. */
    void refreshTexts();
    juce::String favouritesLabel() const;
    juce::String packDisplayName() const;
    juce::String packSummary() const;

    //==============================================================================
    /** Rebuilds the visible sounds from the filters and the sort, clearing the selection. */
    void applyFilter();

    /** Auditions the sound; false when its file cannot be read. */
    bool playPreview (const vd::Sound& sound);
    void setPreviewInTime();
    void toggleFavourite (int row);

    const vd::Sound* soundAtRow (int row) const;
    const vd::Sound* currentPreviewSound();
    bool isPlayingSound (const vd::Sound* sound) const;
    void togglePreview();
    void dragSelectionOut (int row);

    /** The files a drag from the row takes: those of the selected rows, after selecting the
        row alone when it was not selected. */
    juce::StringArray filesToDrag (int row);

    /** The row click: selection by the modifier keys, focus, then a stop or an audition. */
    void rowClicked (int row, const juce::MouseEvent& event);

    /** Whether the preview stops when a row is let go. */
    bool stopsOnRelease() const { return stopOnReleaseToggle.getToggleState(); }

    bool isShowingFavourites() const { return pack != nullptr && pack->isFavourites; }

    //==============================================================================
    /** Shows a message in the header in place of the summary until the timer clears it,
        10 s after now (and never while an export runs). */
    void setStatus (const juce::String& text, bool isError, juce::uint32 now = juce::Time::getMillisecondCounter());
    void setExportBusy (bool busy) { exportBusy = busy; }

    /** One tick (every 33 ms while the page is shown) at the given millisecond counter: tempo
        following, the repaints while the preview plays and the status line's clearing. */
    void timerTick (juce::uint32 now);
    /** Stops the ticks until the page is shown again (a test that ticks it on its own). */
    void stopTicks() { ticker.stop(); }

    // What the editor and the tests look at.
    const juce::Array<vd::PackInfo>& listedPacks() const { return packs; }
    juce::File openedPack() const { return pack != nullptr ? pack->folder : juce::File(); }
    const vd::Pack* openPackContents() const { return pack.get(); }
    const std::vector<int>& getVisibleSounds() const { return visibleSounds; }
    const juce::String& getCategoryFilter() const { return categoryFilter; }
    const juce::String& getStatusText() const { return statusText; }
    bool getStatusIsError() const { return statusIsError; }
    const vd::BrowseLayout& getLayout() const { return layout; }
    juce::ComboBox& getPackSwitcher() { return packSwitcher; }
    juce::ComboBox& getTrackFilter() { return trackFilter; }
    juce::ComboBox& getSortBox() { return sortBox; }
    juce::TextEditor& getSearchField() { return searchField; }
    juce::ListBox& getList() { return list; }
    juce::Slider& getVolumeKnob() { return volumeKnob; }
    juce::ToggleButton& getStopOnReleaseToggle() { return stopOnReleaseToggle; }
    juce::TextButton& getInTimeButton() { return inTimeButton; }
    /** RENAME, SHOW, MAKE AGAIN, EXPORT, DELETE. */
    juce::TextButton& getActionButton (int index);

    //==============================================================================
    /** The pixels that the page covers opaquely whatever it shows: its panels' bodies. */
    juce::RectangleList<int> opaqueAreas() const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

private:
    // Pack actions (their own file).
    void showRenameDialog();
    void confirmDelete();
    void showExportMenu();

    /** Shows the open dialog modally; an answer given while the page and that dialog still
        exist closes it and reaches answer with the text typed into its field "name". */
    void awaitAnswer (std::function<void (BrowserPanel&, int result, const juce::String& typed)> answer);
    void renamePack (int result, const juce::File& folder, const juce::String& newName);
    void deletePack (int result, const juce::File& folder);

    /** The open pack's sounds of the selected rows, in row order. */
    std::vector<const vd::Sound*> selectedSounds() const;
    void chooseExportDestination (int choice);
    void startExport (vd::browseExport::Job job);
    /** Runs on an export thread: writes, then posts the result to the page if it still exists. */
    static void exportJob (const vd::browseExport::Job& job, juce::WeakReference<BrowserPanel> page);
    void exportFinished (const vd::browseExport::Result& result);

    void wireControls();
    void sortVisibleSounds();
    void enableActions();
    void fillTrackFilter();
    void refreshPackListKeepingSelection();
    bool toggleFavouritesOfSelection();
    /** The favourites' refusal (their cap reached) in the status line. */
    void showFavouritesResult (const juce::Result& result);
    int categoryRowAt (juce::Point<int> position) const;
    /** Hands the visible rows (which keep their drawing as images) what they show, or only
        those whose playback state or position may have moved. */
    void repaintRows (bool playbackOnly = false);
    /** What the row shows now. */
    vd::SampleRow::Item rowItem (int row) const;

    void paintHeader (juce::Graphics& g);
    static juce::Font titleFont();
    static juce::Font summaryFont();
    juce::String headerTitle() const;
    /** The width the title and the summary below it need. */
    int headerTitleWidth() const;
    void paintCategories (juce::Graphics& g);
    void paintListPanel (juce::Graphics& g);
    void paintNowPlaying (juce::Graphics& g, const vd::Sound* current, juce::Colour colour);
    void paintPlayButton (juce::Graphics& g, const vd::Sound* current, bool playing, juce::Colour colour);

    VendaroProcessor& processor;
    juce::Array<vd::PackInfo> packs;
    std::unique_ptr<vd::Pack> pack;
    std::vector<int> visibleSounds;
    /** What each sound of the open pack is searched and sorted by, made when first needed. */
    std::vector<juce::String> searchTexts;
    std::vector<int> soundLengths, keyPitches;
    juce::String categoryFilter;
    bool suppressAudition = false;
    bool wasPlaying = false;
    int hoverCategoryRow = -1;
    juce::String statusText;
    bool exportBusy = false;
    bool statusIsError = false;
    juce::uint32 statusTime = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    /** The rename dialog or the delete confirmation while it is open; it closes with the page. */
    std::unique_ptr<juce::AlertWindow> dialog;

    juce::ComboBox packSwitcher, trackFilter, sortBox;
    juce::TextEditor searchField;
    juce::TextButton renameButton, showButton, makeAgainButton, exportButton, deleteButton;
    juce::ListBox list { "sounds", this };
    juce::Slider volumeKnob;
    juce::ToggleButton stopOnReleaseToggle;
    juce::TextButton inTimeButton;

    vd::BrowseLayout layout;
    /** The four panels, kept as one image while their accents stay. */
    vd::PaintCache backdrop;
    vd::FrameTicker ticker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowserPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
