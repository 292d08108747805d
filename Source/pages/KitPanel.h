#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/PaintCache.h"
#include "packs/Pack.h"
#include "widgets/FrameTicker.h"
#include "widgets/StatusLine.h"
#include "widgets/TrayOverlay.h"

#include <memory>
#include <vector>

class VendaroProcessor;
class PadView;

/** The KIT page: the open pack's sixteen pads, the candidate sounds for the selected pad,
    the pad and kit actions, the kit export and a status line. It keeps no settings of its own:
    the pack is the one last opened on BROWSE and its kit lives in the processor's state. */
class KitPanel : public juce::Component,
                 public juce::ListBoxModel
{
public:
    explicit KitPanel (VendaroProcessor& processor);
    ~KitPanel() override;

    /** The pixels that the page covers opaquely whatever it shows: its panels' bodies. */
    juce::RectangleList<int> opaqueAreas() const;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    void refreshTexts();

    //==============================================================================
    // The open pack and its kit
    /** Opens the pack named by lastPack with its kit; called each time the page is shown. */
    void reloadFromState();
    /** The open pack's kit in the processor's state; invalid without a pack. */
    juce::ValueTree kitTree();
    /** After pad n changed in the kit: reloads it into the player and redraws what shows it. */
    void refreshPad (int pad);
    const vd::Sound* padSound (int pad) const;
    juce::Rectangle<int> getPadBounds (int pad) const;
    bool isPadLocked (int pad) const;
    juce::String openPackName() const;
    bool hasPack() const noexcept { return pack != nullptr; }
    /** Plays pad n once at the next audio block. */
    void triggerPad (int pad);
    bool isPadPlaying (int pad) const;
    float padPosition (int pad) const;
    void setStatus (const juce::String& text, bool isError);

    //==============================================================================
    // Candidates and sources
    void fillSourceCombo();
    void sourceChanged();
    void selectPad (int pad);
    int getSelectedPad() const noexcept { return selectedPad; }
    void rebuildCandidates();
    const vd::Sound* candidateAt (int row) const;
    bool isCandidateOnSelectedPad (const vd::Sound* sound) const;
    /** Puts candidate row r on the selected pad and plays it. */
    void assignCandidate (int row);

    //==============================================================================
    // Pad actions
    /** A mouse press on pad n: a right click selects it and opens its menu, any other selects and plays it. */
    void padClicked (int pad, const juce::MouseEvent& event);
    juce::PopupMenu padMenu (int pad) const;
    void showPadMenu (int pad);
    void padMenuChosen (int pad, int id);
    void shufflePad (int pad);
    void toggleLock (int pad);
    void clearPad (int pad);
    void shuffleKit();
    void resetKit();

    //==============================================================================
    // The kit export
    /** The cards of the export tray: the Drum Rack in Live (only with a User Library) and the kit folder. */
    std::vector<TrayItem> exportItems() const;
    void showExportMenu();
    /** The tray's choice: straight into Live's User Library, or a folder the user picks. */
    void exportKit (bool toLive);
    /** The folder chooser's result: writes the open pack's kit under its name, both taken when
        the folder is chosen (the pack may have changed while the chooser was open), as one
        kit folder (numbered WAVs and the rack) into the chosen folder. */
    void exportKitInto (const juce::File& folder);
    void exportFinished (const juce::String& error, const juce::File& wavFolder, const juce::File& rack, bool toLive);
    /** Whether an export runs; its result arrives on the message thread. */
    bool isExporting() const noexcept { return exportRunning; }
    juce::String kitName() const;

    //==============================================================================
    // What the editor's tests and the page's own tests look at
    enum class ButtonId { exportKit, shuffleKit, reset, play, shuffle, lock, clear };
    juce::TextButton& getButton (ButtonId id);
    juce::ComboBox& getCategoryBox() noexcept { return categoryBox; }
    juce::ComboBox& getSourceBox() noexcept { return sourceBox; }
    juce::ListBox& getList() noexcept { return list; }
    PadView& getPadView (int pad);
    const vd::Pack* getPack() const noexcept { return pack.get(); }
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }
    const juce::String& getStatusText() const noexcept { return status.getText(); }
    bool getStatusIsError() const noexcept { return status.isError(); }
    juce::uint32 getStatusTime() const noexcept { return status.getTime(); }
    /** One step (every 33 ms while the page is shown) at the given millisecond counter. */
    void tick (juce::uint32 now);

    struct Layout
    {
        juce::Rectangle<int> leftArea, kitHeader, padGrid, statusLine, rightArea, padHeader,
                             padInfoArea, padSoundArea, swapRow;
    };
    const Layout& getLayout() const noexcept { return layout; }

private:
    const vd::Pack* source() const;
    void startKitExport (const juce::String& name, const juce::File& samplesRoot, const juce::File& presetsFolder, bool toLive);
    /** The sounds of the source the combos count and list: all of another source, the own
        sounds of the open pack. */
    size_t countedSize() const;
    void loadBorrowedSounds();
    void updateEnabledState();
    void refreshAllPads();
    /** The line below the title row where the pack's name goes when the row has no room. */
    juce::Rectangle<int> packNameLine (int x) const;
    void paintLeftColumn (juce::Graphics& g);
    void paintRightColumn (juce::Graphics& g, const vd::Sound* sound, juce::Colour colour);

    VendaroProcessor& processor;
    std::unique_ptr<vd::Pack> pack;
    size_t ownSoundCount = 0;
    std::unique_ptr<vd::Pack> sourcePack;
    juce::StringArray sourceFolders;
    int selectedPad = 0;
    juce::Random random;
    std::vector<int> candidates;
    bool padWasPlaying[16] {};
    juce::OwnedArray<PadView> pads;
    std::unique_ptr<juce::FileChooser> chooser;
    bool exportRunning = false;
    vd::StatusLine status;
    juce::TextButton exportButton, shuffleKitButton, resetButton, playButton, shuffleButton, lockButton, clearButton;
    juce::ComboBox categoryBox, sourceBox;
    juce::ListBox list { "sounds" };
    Layout layout;
    vd::PaintCache backdrop, waveform;
    vd::FrameTicker ticker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitPanel)
};
