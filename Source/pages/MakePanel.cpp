/*
 * Lets the user collect audio tracks, choose sound counts, loop length, quality and a name, and
 * send them to the engine as one job. The page's choices live in its controls and in the track
 * list; saveSettings writes them to the processor's state, and the constructor and restoreTracks
 * read them back. After a change to the tracks, refreshFromJob brings the buttons in line with the
 * list and the engine's job. It also runs on the engine client's change messages, so it decides
 * what is shown during a job. Making goes from startMaking through jobRequest to submitJob.
 */
#include "pages/MakePanel.h"

#include "Language.h"
#include "engine/EngineClient.h"
#include "look/Categories.h"
#include "look/Fonts.h"
#include "packs/Folders.h"
#include "packs/PackFileOperations.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "processor/VendaroProcessor.h"
#include "widgets/KeptComponentImage.h"

#include <cmath>
#include <set>

namespace
{
// The two ids must differ: both rows of buttons are children of this page, and JUCE switches off
// siblings that share a radio group id, so one shared id would let a bar choice clear the quality.
constexpr int barsRadioGroup = 4711, qualityRadioGroup = 4712;
// "fast" has to stay first: qualityButtons[0] is lit when a stored or requested quality is
// unknown, and selectedQuality falls back to the same word.
const char* const qualities[] = { "fast", "best" };

// Builds the state key for a category's count, so an id "kicks" gives "count_kicks". The
// constructor and saveSettings both use it; changing an id or the prefix would leave the stored
// counts unread.
juce::String countKey (const char* categoryId)
{
    return juce::String ("count_") + categoryId;
}

/** The saved form of a track list cannot hold a path with a tab or a line break. */
bool fitsSavedTrackList (const juce::String& path)
{
    // saveSettings writes one line per track, with a tab between path and kind. A path containing
    // either mark would be cut in the wrong place by restoreTracks.
    return ! path.containsAnyOf ("\t\r\n");
}
}

// refreshTexts pairs these with presetButtons by index, so the buttons must be created in this
// order.
const std::array<MakePanel::CountPreset, 4> MakePanel::countPresets { {
    { "OFF", 0 }, { "FEW", 4 }, { "NORMAL", 16 }, { "LOTS", 32 } } };

const std::array<int, 4> MakePanel::barChoices { { 1, 2, 4, 8 } };

// The first text is the kind kept with a track, and the empty one means the track is to be
// separated. The position matters too: the menu item id is the index plus one, and applyKindChoice
// turns it back.
const std::array<MakePanel::TrackKind, 5> MakePanel::trackKinds { {
    { "", "SEPARATE  -  a whole track: taken apart into drums, bass, music and vocals" },
    { "drums", "DRUMS  -  a drum stem or loop, used as it is" },
    { "bass", "BASS  -  a bass stem or loop, used as it is" },
    { "other", "MUSIC  -  chords, synths, pads, keys, used as they are" },
    { "vocals", "VOCALS  -  a vocal stem or acapella, used as it is" } } };

// The first text of each pair is matched exactly by makeStageIndex, so it must not be reworded or
// translated; the second is the short label. The order gives the stage's index.
const std::array<MakePanel::MakeStage, 8> MakePanel::makeStages { {
    { "Loading", "LOAD" },
    { "Separating stems", "STEMS" },
    { "Finding tempo and key", "TEMPO / KEY" },
    { "Slicing drums", "DRUMS" },
    { "Finding bass notes, chords and vocals", "NOTES" },
    { "Cutting loops", "LOOPS" },
    { "Making effects and textures", "FX" },
    { "Writing the pack", "WRITE" } } };

// Exact, case-sensitive search: "Slicing drums" gives 3, while an unknown or empty stage gives -1,
// which callers must not use as an index.
int MakePanel::makeStageIndex (const juce::String& stage)
{
    for (size_t i = 0; i < makeStages.size(); ++i)
        if (stage == makeStages[i].stage)
            return (int) i;

    return -1;
}

// Whole minutes and two-digit seconds, rounded down: 125000 ms gives 125000 / 60000 = 2 and 125 %
// 60 = 5, so "2:05". Minutes are not folded into hours.
juce::String MakePanel::formatElapsed (juce::uint32 ms)
{
    return juce::String (ms / 60000) + ":" + juce::String ((ms / 1000) % 60).paddedLeft ('0', 2);
}

bool MakePanel::isAcceptedTrackFile (const juce::String& path)
{
    const auto file = juce::File::createFileWithoutCheckingPath (path);
    // macOS writes "._" companion files beside the real ones on some drives. They carry the same
    // extension but hold no audio, so the extension test alone would let them in.
    return file.hasFileExtension ("wav;aif;aiff;flac;mp3;m4a;ogg") && ! file.getFileName().startsWith ("._");
}

juce::String MakePanel::defaultPackName (const vd::SourceGroup& group)
{
    // Cleans the file name in steps: "Night_Drive (Remix).wav" loses its extension, then becomes
    // "Night Drive (Remix)", then "Night Drive", and the result is "Night Drive Pack".
    auto name = juce::File::createFileWithoutCheckingPath (vd::storedFileName (group.name))
                    .getFileNameWithoutExtension()
                    .replaceCharacter ('_', ' ')
                    .upToFirstOccurrenceOf ("(", false, false)
                    .trim();

    // A name that starts with "(" is empty by now and becomes "My Pack". The second trim is needed
    // because the cut at 40 characters can leave a space at the end.
    name = name.isEmpty() ? juce::String ("My") : name.substring (0, 40).trim();
    return name + " Pack";
}

//==============================================================================
MakePanel::MakePanel (VendaroProcessor& p) : processor (p)
{
    auto& state = processor.state;

    for (const auto& category : vd::soundCategories)
    {
        auto* control = countControls.add (new CountControl (category.pluralName, vd::categoryColour (category.id)));
        control->setValue ((int) state.getProperty (countKey (category.id), CountControl::defaultValue), false);
        control->shareRestingLook (countLook);
        control->onChange = [this] { saveSettings(); refreshView (areas.totalArea); };
        addAndMakeVisible (control);
    }

    for (const auto& preset : countPresets)
    {
        auto* button = presetButtons.add (new juce::TextButton());
        button->onClick = [this, count = preset.count] { setAllCounts (count); };
        addAndMakeVisible (button);
    }

    // A stored length that is not among barChoices leaves all the bar buttons unlit.
    const int storedBars = state.getProperty ("bars", 4);

    for (const auto bars : barChoices)
    {
        auto* button = barButtons.add (new juce::TextButton());
        button->setClickingTogglesState (true);
        button->setRadioGroupId (barsRadioGroup);
        button->setToggleState (bars == storedBars, juce::dontSendNotification);
        button->onClick = [this] { saveSettings(); };
        addAndMakeVisible (button);
    }

    const auto storedQuality = state.getProperty ("quality", "fast").toString();

    for (const auto* quality : qualities)
    {
        auto* button = qualityButtons.add (new juce::TextButton());
        button->setClickingTogglesState (true);
        button->setRadioGroupId (qualityRadioGroup);
        button->setToggleState (storedQuality == quality, juce::dontSendNotification);
        // The choice is kept as a property because the button's text is translated;
        // selectedQuality and refreshTexts read it from here.
        button->getProperties().set ("quality", quality);
        button->onClick = [this] { saveSettings(); refreshView (areas.qualityHintArea); };
        addAndMakeVisible (button);
    }

    // With no button lit, selectedQuality answers "fast". It therefore differs from the stored
    // word exactly when that word is unknown, and the first button is lit so that the page shows
    // what will be used.
    if (selectedQuality() != storedQuality)
        qualityButtons[0]->setToggleState (true, juce::dontSendNotification);

    addButton.onClick = [this] { chooseFiles(); };
    clearButton.onClick = [this] {
        tracks.clear();
        saveSettings();
        refreshFromJob();
    };
    addAndMakeVisible (addButton);
    addAndMakeVisible (clearButton);

    nameEditor.setFont (vd::uiFont (15.0f));
    nameEditor.setText (state.getProperty ("packName", {}).toString(), false);
    nameEditor.setIndents (12, 10);
    nameEditor.onTextChange = [this] { saveSettings(); };
    addAndMakeVisible (nameEditor);

    // Until this has run, the track list is empty, and a call to saveSettings would write that
    // empty list over the stored one. Nothing above may trigger a save.
    restoreTracks();

    makeButton.getProperties().set ("style", "action");
    makeButton.onClick = [this] { startMaking(); };
    addAndMakeVisible (makeButton);
    cancelButton.getProperties().set ("style", "danger");
    cancelButton.onClick = [this] { processor.engineClient.cancelJob(); };
    // Added hidden; refreshFromJob shows it while a job is active, in the place of the make
    // button's visibility.
    addChildComponent (cancelButton);

    // The buttons and count controls keep their pictures, so the frames of a running job
    // and the page's own repaints only copy them.
    for (auto* button : { &addButton, &clearButton, &makeButton, &cancelButton })
        vd::keepDrawingAsImage (*button);

    for (auto* buttons : { &presetButtons, &barButtons, &qualityButtons })
        for (auto* button : *buttons)
            vd::keepDrawingAsImage (*button);

    processor.engineClient.addChangeListener (this);
    // Comes last because it goes through refreshFromJob and resized, which need the child
    // components and the restored tracks in place.
    refreshTexts();
}

MakePanel::~MakePanel()
{
    // The client belongs to the processor and keeps a plain pointer to its listeners, so a page
    // that stayed registered would be called after its destruction.
    processor.engineClient.removeChangeListener (this);
}

// Reads the lines that saveSettings wrote. "/a/loop.wav", a tab and "drums" give that path and
// kind; a line without a tab is a path with an empty kind.
void MakePanel::restoreTracks()
{
    vd::TrackEntries restored;

    for (const auto& line : juce::StringArray::fromLines (processor.state.getProperty ("tracks", {}).toString()))
    {
        const auto path = line.upToFirstOccurrenceOf ("\t", false, false);
        auto kind = line.fromFirstOccurrenceOf ("\t", false, false);

        // Files that have been moved or deleted since are left out of the list. The stored text
        // itself changes at the next saveSettings.
        if (! vd::storedFile (path).existsAsFile())
            continue;

        // An unknown kind becomes the empty one, so the track is separated instead of being passed
        // on under a stem name that does not exist.
        if (! vd::stemNames().contains (kind))
            kind = {};

        restored.add ({ path, kind });
    }

    tracks = vd::flattenGroups (restored);
}

// Writes the whole page at once, whichever control changed. The null argument means no undo
// manager, so these changes cannot be undone step by step.
void MakePanel::saveSettings()
{
    auto& state = processor.state;

    for (size_t i = 0; i < vd::soundCategories.size(); ++i)
        state.setProperty (countKey (vd::soundCategories[i].id), countControls[(int) i]->value, nullptr);

    // With no bar button lit, nothing is written and the earlier stored length stays; jobRequest
    // reads that property, not the buttons.
    for (size_t i = 0; i < barChoices.size(); ++i)
        if (barButtons[(int) i]->getToggleState())
            state.setProperty ("bars", barChoices[i], nullptr);

    state.setProperty ("packName", nameEditor.getText(), nullptr);

    juce::StringArray lines;

    for (const auto& [path, kind] : tracks)
        lines.add (kind.isEmpty() ? path : path + "\t" + kind);

    state.setProperty ("tracks", lines.joinIntoString ("\n"), nullptr);
    state.setProperty ("quality", selectedQuality(), nullptr);
}

juce::String MakePanel::selectedQuality() const
{
    for (auto* button : qualityButtons)
        if (button->getToggleState())
            return button->getProperties()["quality"].toString();

    return "fast";
}

// Sets the controls first and saves once afterwards, so the state is not rewritten for each
// category.
void MakePanel::setAllCounts (int count)
{
    for (auto* control : countControls)
        control->setValue (count, false);

    saveSettings();
    refreshView (getLocalBounds());
}

int MakePanel::totalCount() const
{
    int total = 0;

    for (auto* control : countControls)
        total += control->value;

    return total;
}

// The text width is rounded up and gets 24 pixels of room: 61.2 wide gives 62 + 24 = 86, and the
// minimum wins if it is larger. The font is the one the look uses for a button 28 high, so the
// text must be set before this is called.
int MakePanel::buttonWidthForText (juce::TextButton& button, int minimum)
{
    const auto font = getLookAndFeel().getTextButtonFont (button, 28);
    return juce::jmax (minimum, (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + 24);
}

// Sets the translated texts anew, so it can be called again after the language has changed. The
// make button's text comes from refreshFromJob, and resized follows so that the layout runs with
// the new texts in place.
void MakePanel::refreshTexts()
{
    const auto countTip = vd::tr ("Drag, scroll or click - / +. Shift: steps of 4. Double-click the number for %1.",
                                  { juce::String (CountControl::defaultValue) });

    // Each control draws its translated label, and the label column follows the language.
    for (auto* control : countControls)
    {
        control->setTooltip (countTip);
        control->resized();
        control->repaint();
    }

    for (size_t i = 0; i < countPresets.size(); ++i)
    {
        const auto& preset = countPresets[i];
        presetButtons[(int) i]->setButtonText (vd::tr (preset.label));
        presetButtons[(int) i]->setTooltip (preset.count == 0 ? vd::tr ("Every category off")
                                                              : vd::tr ("Up to %1 of everything", { juce::String (preset.count) }));
    }

    for (size_t i = 0; i < barChoices.size(); ++i)
    {
        const auto bars = barChoices[i];
        barButtons[(int) i]->setButtonText (bars == 1 ? vd::tr ("1 BAR") : vd::tr ("%1 BARS", { juce::String (bars) }));
        barButtons[(int) i]->setTooltip (vd::tr ("Loop length"));
    }

    for (auto* button : qualityButtons)
    {
        const bool fast = button->getProperties()["quality"].toString() == "fast";
        button->setButtonText (fast ? vd::tr ("FAST") : vd::tr ("BEST"));
        button->setTooltip (fast ? vd::tr ("Separates a track in about a quarter of its length on a fast computer")
                                 : vd::tr ("Cleaner drums and music: each stem from the model that separates it best. About three "
                                           "times longer; the first time it downloads two more models (168 MB)."));
    }

    addButton.setButtonText (vd::tr ("ADD"));
    addButton.setTooltip (vd::tr ("Choose tracks or stems"));
    clearButton.setButtonText (vd::tr ("CLEAR"));
    cancelButton.setButtonText (vd::tr ("CANCEL"));
    nameEditor.applyFontToAllText (vd::uiFont (15.0f));
    nameEditor.setTextToShowWhenEmpty (vd::tr ("Name of the pack"), juce::Colour (0x47f2ede6));

    refreshFromJob();
    resized();
}

//==============================================================================
bool MakePanel::isJobActive() const
{
    return vd::isJobActive (processor.engineClient.jobStatus());
}

// One usable file or any folder among the dragged items is enough. Folders are not searched here,
// and addFiles sorts out the rest after the drop.
bool MakePanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isJobActive())
        return false;

    for (const auto& path : files)
        if (isAcceptedTrackFile (path) || juce::File::createFileWithoutCheckingPath (path).isDirectory())
            return true;

    return false;
}

void MakePanel::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    refreshView (getLocalBounds());
}

void MakePanel::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    refreshView (getLocalBounds());
}

// The drop ends the drag, so the highlight is switched off here; addFiles then repaints the page
// through refreshFromJob.
void MakePanel::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    addFiles (files);
}

void MakePanel::chooseFiles()
{
    // Held in a member because the dialog runs asynchronously and the chooser has to outlive this
    // call.
    chooser = std::make_unique<juce::FileChooser> (vd::tr ("Add tracks or stems"), chooserFolder(),
                                                   "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a", true);

    const auto mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectMultipleItems;

    chooser->launchAsync (mode, [safePage = juce::Component::SafePointer<MakePanel> (this)] (const juce::FileChooser& chosen) {
        if (safePage == nullptr)
            return;

        juce::StringArray paths;

        for (const auto& file : chosen.getResults())
            paths.add (file.getFullPathName());

        safePage->addFiles (paths);
    });
}

// Tries the folder of the last track added on this page, then that of the last track in the list.
// If that folder is gone, such as on an unplugged drive, the music folder follows, then the home
// folder.
juce::File MakePanel::chooserFolder() const
{
    const auto lastTrack = lastAddedTrack.isNotEmpty() || tracks.isEmpty() ? lastAddedTrack : tracks.getLast().first;

    for (const auto& folder : { vd::storedFile (lastTrack).getParentDirectory(), vd::musicFolder() })
        if (folder.isDirectory())
            return folder;

    return vd::homeFolder();
}

// Works in two passes: it first gathers the accepted files, searching folders to any depth, then
// adds those not yet listed. guessTrackKind gets the complete batch, so each guess can take the
// neighbouring files into account.
void MakePanel::addFiles (const juce::StringArray& paths)
{
    juce::StringArray batch;
    std::set<juce::String> batchKeys;

    // Within one batch "a.wav" and "A.wav" count as one file.
    const auto collect = [&] (const juce::String& path) {
        if (isAcceptedTrackFile (path) && fitsSavedTrackList (path) && batchKeys.insert (path.toLowerCase()).second)
            batch.add (path);
    };

    for (const auto& path : paths)
    {
        const auto file = juce::File::createFileWithoutCheckingPath (path);

        if (! file.isDirectory())
        {
            collect (path);
            continue;
        }

        // Links to folders are not followed, so a link back to a parent cannot loop.
        for (const auto& entry : juce::RangedDirectoryIterator (file, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
            collect (entry.getFile().getFullPathName());
    }

    std::set<juce::String> listed;

    for (const auto& entry : tracks)
        listed.insert (entry.first);

    for (const auto& path : batch)
    {
        // insert reports false for a path that is already listed, so adding a file again keeps its
        // row and the kind chosen for it.
        if (listed.insert (path).second)
        {
            tracks.add ({ path, vd::guessTrackKind (path, batch) });
            lastAddedTrack = path;
        }
    }

    tracks = vd::flattenGroups (tracks);

    if (! tracks.isEmpty())
    {
        // Fills in a name only where the field is blank, so a typed one is kept. The false stops
        // onTextChange; the save below covers the name and the tracks together.
        if (nameEditor.getText().trim().isEmpty())
            nameEditor.setText (defaultPackName (vd::groupSources (tracks).getReference (0)), false);

        // Starts the engine as soon as there are tracks, ahead of the click on the make button.
        processor.engineClient.startEngine();
    }

    saveSettings();
    refreshFromJob();
}

void MakePanel::removeTrack (int row)
{
    tracks.remove (row);
    tracks = vd::flattenGroups (tracks);
    // The rows below move up after a removal, so the old hover index could mark a different track
    // until the mouse moves again.
    hoverRemoveRow = -1;
    saveSettings();
    refreshFromJob();
}

// The menu answers later, when the rows may have changed. The callback therefore carries the path
// instead of the row, and a safe pointer in case the page is gone.
void MakePanel::showKindMenu (int row)
{
    const auto path = tracks[row].first;
    const auto& kind = tracks[row].second;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (vd::upperText (vd::tr ("WHAT IS %1?", { juce::File::createFileWithoutCheckingPath (path).getFileName() })));

    // Item ids start at 1 because JUCE reports 0 when a menu is dismissed without a choice.
    for (size_t i = 0; i < trackKinds.size(); ++i)
        menu.addItem ((int) i + 1, vd::tr (trackKinds[i].menuText), true, kind == trackKinds[i].kind);

    const auto target = localAreaToGlobal (kindTagBounds (row));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (target),
                        [safePage = juce::Component::SafePointer<MakePanel> (this), path] (int result) {
                            if (safePage != nullptr && result != 0)
                                safePage->applyKindChoice (path, result);
                        });
}

// Looks the track up by path, so a track removed in the meantime is simply not found. Item 2 gives
// trackKinds[1], the kind "drums".
void MakePanel::applyKindChoice (const juce::String& path, int itemId)
{
    if (itemId < 1 || itemId > (int) trackKinds.size())
        return;

    for (auto& entry : tracks)
        if (entry.first == path)
            entry.second = trackKinds[(size_t) itemId - 1].kind;

    tracks = vd::flattenGroups (tracks);
    saveSettings();
    refreshFromJob();
}

// Rows are 30 pixels apart. In a list at x 0 and 320 wide, right is 300 and the tag covers x 200
// to 278; row 1 starts at y 30 + 15 = 45 below the list's top. Drawing and clicks must use the
// same figures.
juce::Rectangle<int> MakePanel::kindTagBounds (int row) const
{
    const auto& list = areas.listArea;
    const auto right = list.getX() + juce::jmax (0, list.getWidth() - 20);
    return { right - 100, list.getY() + 30 * row + 15, 78, 20 };
}

// Starts 6 pixels to the right of the kind tag, so the two never overlap. It is 22 high and begins
// one pixel higher than the 20-high tag, which puts both on the same centre line.
juce::Rectangle<int> MakePanel::removeMarkBounds (int row) const
{
    const auto& list = areas.listArea;
    const auto right = list.getX() + juce::jmax (0, list.getWidth() - 20);
    return { right - 16, list.getY() + 30 * row + 14, 22, 22 };
}

// Counts whole rows that fit after 20 pixels of margin: a height of 200 gives 180 / 30 = 6. Tracks
// beyond that stay in the list and go into the job, but cannot be pointed at.
int MakePanel::shownRowCount() const
{
    return juce::jmin (tracks.size(), juce::jmax (0, (areas.listArea.getHeight() - 20) / 30));
}

void MakePanel::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    int removeRow = -1, kindRow = -1;

    for (int row = 0; row < shownRowCount(); ++row)
    {
        if (removeMarkBounds (row).contains (position)) removeRow = row;
        if (kindTagBounds (row).contains (position))    kindRow = row;
    }

    // Repaints only when the hovered row changes, since refreshView also drops the backdrop and
    // mouse moves arrive in quick succession.
    if (removeRow != hoverRemoveRow || kindRow != hoverKindRow)
    {
        hoverRemoveRow = removeRow;
        hoverKindRow = kindRow;
        refreshView (areas.listArea);
    }

    const bool pointing = removeRow >= 0 || kindRow >= 0 || (tracks.isEmpty() && areas.listArea.contains (position));
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// Clicks do nothing during a job, so the list stays as it was submitted. An empty list acts as one
// large button that opens the file chooser.
void MakePanel::mouseUp (const juce::MouseEvent& event)
{
    if (isJobActive())
        return;

    const auto position = event.getPosition();

    if (tracks.isEmpty())
    {
        if (areas.listArea.contains (position))
            chooseFiles();

        return;
    }

    for (int row = 0; row < shownRowCount(); ++row)
    {
        // Returns at once because removeTrack changes the list this loop is running over.
        if (removeMarkBounds (row).contains (position))
            return removeTrack (row);

        if (kindTagBounds (row).contains (position))
            return showKindMenu (row);
    }
}

//==============================================================================
void MakePanel::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // Returns without waiting for the user, so callers must end their own work after it, as
    // startMaking does with its returns.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

// Checks from cheap to costly and stops at the first that fails: tracks, the gate, counts, name,
// then the packs folder. The job is submitted only after the folder has proved writable.
void MakePanel::startMaking()
{
    if (tracks.isEmpty())
        return chooseFiles();

    if (onBeforeMake && ! gatePassed)
    {
        onBeforeMake ([safePage = juce::Component::SafePointer<MakePanel> (this)] {
            if (safePage == nullptr)
                return;

            // The flag is set just for this nested call, which runs the checks again from the top
            // since things may have changed while the gate was open. Clearing it makes the next
            // click pass the gate again.
            safePage->gatePassed = true;
            safePage->startMaking();
            safePage->gatePassed = false;
        });
        return;
    }

    if (totalCount() == 0)
        return showMessage (juce::MessageBoxIconType::InfoIcon, "Vendaro",
                            vd::tr ("Every category is off. Choose how many sounds you want first."));

    if (nameEditor.getText().trim().isEmpty())
        nameEditor.setText (defaultPackName (vd::groupSources (tracks).getReference (0)), false);

    const auto folder = vd::packsFolder();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return showMessage (juce::MessageBoxIconType::WarningIcon, vd::tr ("Vendaro can't reach your packs folder"),
                            vd::tr ("%1\n\nIs its drive connected? Connect it, or choose another folder for new packs: "
                                    "MENU (bottom right) > Choose a folder for new packs.", { folder.getFullPathName() }));

    // A folder that exists can still be read-only, which the test above does not notice.
    if (! vd::canCreateFilesIn (folder))
        return showMessage (juce::MessageBoxIconType::WarningIcon, vd::tr ("Vendaro can't save in your packs folder"),
                            vd::tr ("%1\n\nThis folder can't be written to. Choose another folder for new packs: "
                                    "MENU (bottom right) > Choose a folder for new packs.", { folder.getFullPathName() }));

    processor.engineClient.submitJob (jobRequest());
}

// Collects the request from the controls, the track list and the state without changing the page.
juce::var MakePanel::jobRequest() const
{
    vd::JobRequest request;
    request.outDir = vd::packsFolder();
    request.sources = vd::groupSources (tracks);
    request.quality = selectedQuality();

    // The name becomes a folder name in the engine: one that could reach outside the packs
    // folder, or none at all, gives the default name.
    request.name = vd::packFolderName (nameEditor.getText());

    // packFolderName can return nothing for a typed name, so the first source's name is tried next
    // and "My Pack" last. The request thus always has a name.
    if (request.name.isEmpty() && ! request.sources.isEmpty())
        request.name = vd::packFolderName (defaultPackName (request.sources.getReference (0)));

    if (request.name.isEmpty())
        request.name = "My Pack";

    for (size_t i = 0; i < vd::soundCategories.size(); ++i)
        request.counts.add ({ vd::soundCategories[i].id, countControls[(int) i]->value });

    // Read from the state, where saveSettings put it, with 4 if it was never stored.
    request.bars = processor.state.getProperty ("bars", 4);
    return vd::jobRequestJson (request);
}

// Safe to call at any time, as it derives the buttons afresh from the current status and track
// list. The whole page is repainted at the end.
void MakePanel::refreshFromJob()
{
    const auto status = processor.engineClient.jobStatus();
    const bool active = vd::isJobActive (status);

    if (active)
    {
        // A new id restarts the clock, while further messages about the same job leave it running.
        // The time counts from when this page first saw the job active.
        if (status.id != timedJobId || jobStartMs == 0)
        {
            timedJobId = status.id;
            jobStartMs = juce::Time::getMillisecondCounter();
        }

        // Starting a running JUCE timer resets its countdown, so frequent change messages would
        // hold up the animation.
        if (! isTimerRunning())
            startTimer (33);
    }
    else
    {
        stopTimer();
    }

    // Counts the groups made from the tracks, not the files, so files that form one group count
    // once on the button.
    const auto sources = vd::groupSources (tracks).size();
    makeButton.setVisible (! active);
    makeButton.setEnabled (! tracks.isEmpty());
    makeButton.setButtonText (sources > 1 ? vd::tr ("MAKE PACK FROM %1 TRACKS", { juce::String (sources) })
                                          : vd::tr ("MAKE PACK"));
    cancelButton.setVisible (active);

    addButton.setEnabled (! active);
    nameEditor.setEnabled (! active);
    clearButton.setEnabled (! active && ! tracks.isEmpty());

    for (auto* button : qualityButtons)
        button->setEnabled (! active);

    for (auto* control : countControls)
        control->setVisible (! active);

    for (auto* button : presetButtons)
        button->setVisible (! active);

    for (auto* button : barButtons)
        button->setVisible (! active);

    if (status.state == "done" && status.id != announcedJobId && status.pack.isNotEmpty())
    {
        // Noted before the callback, which may lead back here, and even when no callback is set.
        // Later messages about the same finished job are then not announced again.
        announcedJobId = status.id;

        if (onPackMade)
            onPackMade (juce::File (status.pack));
    }

    refreshView (getLocalBounds());
}

// Forgets the whole backdrop although just the given area is repainted. Changes to what the page
// shows must come through here; a plain repaint could copy the old picture.
void MakePanel::refreshView (juce::Rectangle<int> area)
{
    backdrop.forget();
    repaint (area);
}

void MakePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshFromJob();
}

void MakePanel::timerCallback()
{
    // At 33 ms a tick, 30 ticks add 1.0, so the phase grows by about one a second. The backdrop is
    // kept, since only the moving parts differ between frames.
    phase += 1.0f / 30.0f;
    repaint();
}

// Replaces the page's choices with those of a request and is ignored while a job is active. Tracks
// whose paths could not be saved are dropped, and the rest replace the current list.
void MakePanel::applyPackRequest (const PackRequest& request)
{
    if (isJobActive())
        return;

    vd::TrackEntries usable;

    for (const auto& entry : request.tracks)
        if (fitsSavedTrackList (entry.first))
            usable.add (entry);

    tracks = vd::flattenGroups (usable);

    for (size_t i = 0; i < vd::soundCategories.size(); ++i)
        if (const auto* count = request.counts.getVarPointer (vd::soundCategories[i].id))
            countControls[(int) i]->setValue ((int) *count, false);

    for (size_t i = 0; i < barChoices.size(); ++i)
        barButtons[(int) i]->setToggleState (barChoices[i] == request.bars, juce::dontSendNotification);

    for (auto* button : qualityButtons)
        button->setToggleState (button->getProperties()["quality"].toString() == request.quality, juce::dontSendNotification);

    // As in the constructor, an unknown quality lights the first button, so the page shows "fast"
    // instead of no choice.
    if (selectedQuality() != request.quality)
        qualityButtons[0]->setToggleState (true, juce::dontSendNotification);

    nameEditor.setText (request.name, false);

    if (! tracks.isEmpty())
        processor.engineClient.startEngine();

    saveSettings();
    refreshFromJob();
}
