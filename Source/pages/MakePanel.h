#pragma once

#include "engine/JobSources.h"
#include "engine/JobStatus.h"
#include "look/PaintCache.h"
#include "pages/MakeProgressView.h"
#include "widgets/CountControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VendaroProcessor;

/** The MAKE page: the tracks and stems to use, how many sounds of each category to cut, the
    loop length, the quality and the pack name; then the job, followed until the pack exists. */
class MakePanel : public juce::Component,
                  public juce::FileDragAndDropTarget,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    /** What MAKE AGAIN hands over: a pack's tracks that still exist and what it was made with. */
    struct PackRequest
    {
        /** (path, kind) pairs; the empty kind is a whole track. */
        vd::TrackEntries tracks;
        /** Category id to the count asked for. */
        juce::NamedValueSet counts;
        int bars = 4;
        juce::String quality { "fast" };
        juce::String name;
    };

    struct CountPreset
    {
        const char* label;
        int count;
    };

    struct TrackKind
    {
        const char* kind;
        const char* menuText;
    };

    struct MakeStage
    {
        const char* stage;
        const char* label;
    };

    static const std::array<CountPreset, 4> countPresets;
    static const std::array<int, 4> barChoices;
    static const std::array<TrackKind, 5> trackKinds;
    static const std::array<MakeStage, 8> makeStages;

    /** The row of makeStages whose engine stage name is exactly stage, or -1. */
    static int makeStageIndex (const juce::String& stage);

    /** Elapsed time as minutes, a colon and two-digit seconds: 0:00, 1:15, 75:03. */
    static juce::String formatElapsed (juce::uint32 ms);

    /** A file the page takes: a known audio extension, and not a "._" resource file. */
    static bool isAcceptedTrackFile (const juce::String& path);

    /** The pack name made from a source: its file name without extension, underscores as
        blanks, cut before a "(", at most 40 characters, "My" when nothing is left, + " Pack". */
    static juce::String defaultPackName (const vd::SourceGroup& group);

    /** The areas that resized sets, shared by painting and mouse handling. */
    struct Areas
    {
        juce::Rectangle<int> sourceArea, contentsArea, sourceHeader, contentsHeader, listArea, nameLabelArea,
            qualityLabelArea, qualityHintArea, oneShotsHeading, loopsHeading, effectsHeading, hintArea, totalArea;
    };

    explicit MakePanel (VendaroProcessor& processor);
    ~MakePanel() override;

    /** Called with the folder of a pack that has just been made. */
    std::function<void (const juce::File&)> onPackMade;

    /** The gate MAKE PACK passes first, given the rest of MAKE PACK as a continuation. */
    std::function<void (std::function<void()>)> onBeforeMake;

    void saveSettings();
    juce::String selectedQuality() const;
    void setAllCounts (int count);
    int totalCount() const;
    int buttonWidthForText (juce::TextButton& button, int minimum);
    void refreshTexts();

    /** MAKE AGAIN: takes over the request's tracks and settings; ignored while a job runs. */
    void applyPackRequest (const PackRequest& request);

    void chooseFiles();
    /** Where ADD's chooser starts: the folder of the track added last (or, before any addition,
        of the list's last track), else the Music folder, else the home folder. */
    juce::File chooserFolder() const;
    void addFiles (const juce::StringArray& paths);
    void showKindMenu (int row);
    void applyKindChoice (const juce::String& path, int itemId);
    void startMaking();
    /** The request MAKE PACK hands to the engine for the list and settings as they stand. */
    juce::var jobRequest() const;
    void refreshFromJob();

    juce::Rectangle<int> kindTagBounds (int row) const;
    juce::Rectangle<int> removeMarkBounds (int row) const;
    /** How many rows of the track list are drawn and take clicks. */
    int shownRowCount() const;

    const vd::TrackEntries& getTracks() const { return tracks; }
    const Areas& getAreas() const { return areas; }
    bool isDragOver() const { return dragOver; }
    CountControl& getCountControl (int index) { return *countControls[index]; }
    juce::TextButton& getPresetButton (int index) { return *presetButtons[index]; }
    juce::TextButton& getBarButton (int index) { return *barButtons[index]; }
    juce::TextButton& getQualityButton (int index) { return *qualityButtons[index]; }
    juce::TextButton& getAddButton() { return addButton; }
    juce::TextButton& getClearButton() { return clearButton; }
    juce::TextButton& getMakeButton() { return makeButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::TextEditor& getNameEditor() { return nameEditor; }

    /** The pixels that the page covers opaquely whatever it shows: its panels' bodies. */
    juce::RectangleList<int> opaqueAreas() const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

private:
    bool isJobActive() const;
    void restoreTracks();
    void removeTrack (int row);
    void layoutCountGroup (int group, juce::Rectangle<int>& rest, int rowHeight, int columnWidth);
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    /** Repaints an area after something it shows has changed (the timer's frames need not). */
    void refreshView (juce::Rectangle<int> area);

    /** The page's two layers: what stays until something changes (the backdrop), and what
        moves with every frame of a running job. */
    enum class Layer
    {
        still,
        moving
    };

    void paintBackdrop (juce::Graphics& g, const JobStatus& job);
    void paintSource (juce::Graphics& g, const JobStatus& job);
    void paintDropZone (juce::Graphics& g) const;
    void paintTrackRows (juce::Graphics& g, const JobStatus& job, Layer layer) const;
    void paintContents (juce::Graphics& g, const JobStatus& job);
    void paintResult (juce::Graphics& g, const JobStatus& job, juce::Rectangle<int>& area) const;
    MakeProgress progressOf (const JobStatus& job) const;

    bool gatePassed = false;
    VendaroProcessor& processor;
    vd::TrackEntries tracks;
    juce::String lastAddedTrack;
    bool dragOver = false;
    int hoverRemoveRow = -1, hoverKindRow = -1;
    juce::String announcedJobId, timedJobId;
    juce::uint32 jobStartMs = 0;
    float phase = 0.0f;

    juce::TextButton addButton, clearButton;
    juce::TextEditor nameEditor;
    /** The count controls' frame at rest, alike in all of them: drawn once, copied into each. */
    vd::PaintCache countLook;
    juce::OwnedArray<CountControl> countControls;
    juce::OwnedArray<juce::TextButton> presetButtons, barButtons, qualityButtons;
    juce::TextButton makeButton, cancelButton;
    std::unique_ptr<juce::FileChooser> chooser;
    Areas areas;
    // Everything that does not move is drawn once into the backdrop, so that a frame of a
    // running job only copies it and draws the moving parts over it.
    vd::PaintCache backdrop;
    juce::Rectangle<int> progressTimeArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakePanel)
};
