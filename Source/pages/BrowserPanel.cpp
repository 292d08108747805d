/*
 * Drives the browse page around one open pack, held in pack, which may be null. openPack is the
 * hub: it reads the folder, drops the texts, lengths and key pitches kept for the previous pack,
 * refills the track filter and ends in applyFilter and resized. Sorting and the two preview
 * switches are stored in processor.state when they change, while the volume and the in-time switch
 * also reach the processor through atomics. While the page is visible, a ticker follows the host's
 * tempo, repaints during a preview and lets status messages expire. Selections made by code use
 * dontSendNotification so that they do not set off the onChange handlers.
 */
#include "pages/BrowserPanel.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Fonts.h"
#include "packs/Favourites.h"
#include "pages/SoundLabels.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "processor/VendaroProcessor.h"
#include "widgets/KeptComponentImage.h"

namespace
{
// A ComboBox keeps id 0 for no selection, so the fixed first entry is 1 and list entry 0 gets id
// 2.
constexpr int favouritesItemId = 1;
constexpr int allTracksItemId = 1;
constexpr int tickIntervalMs = 33;
constexpr juce::uint32 statusShownMs = 10000;
constexpr double defaultVolume = 0.8;

/** The switcher's and the track filter's item id of list entry i. */
int itemIdOf (int index) { return index + 2; }

/** The listed pack whose folder is the given one, or -1. */
int indexOfPack (const juce::Array<vd::PackInfo>& packs, const juce::File& folder)
{
    for (int i = 0; i < packs.size(); ++i)
        if (vd::samePath (packs.getReference (i).folder, folder))
            return i;

    return -1;
}

juce::String countSuffix (int count)
{
    return "   (" + juce::String (count) + ")";
}
}

//==============================================================================
BrowserPanel::BrowserPanel (VendaroProcessor& p)
    : processor (p), ticker (*this, tickIntervalMs, [this] { timerTick (juce::Time::getMillisecondCounter()); })
{
    // The order matters: wireControls adds the sort entries that refreshTexts translates at the
    // end, and refreshPackList fills packs, which openPack searches and the fallback below reads.
    wireControls();
    setWantsKeyboardFocus (true);
    refreshPackList();

    const auto lastPack = vd::storedFile (processor.state.getProperty ("lastPack", {}));

    // A remembered pack that is gone gives way to the first listed one; with no packs, an empty
    // File makes openPack leave pack null.
    if (lastPack.isDirectory() || vd::isFavouritesFolder (lastPack))
        openPack (lastPack);
    else
        openPack (packs.isEmpty() ? juce::File() : packs.getReference (0).folder);

    refreshTexts();
}

BrowserPanel::~BrowserPanel()
{
    // Rows must not ask a half-destroyed page for their sounds.
    list.setModel (nullptr);
}

void BrowserPanel::wireControls()
{
    packSwitcher.onChange = [this]
    {
        const auto id = packSwitcher.getSelectedId();

        // With three packs the ids run from 2 to 4, and id 4 opens the pack at index 2. Id 0,
        // nothing selected, matches neither branch.
        if (id == favouritesItemId)
            openPack (vd::favouritesFolder());
        else if (id >= 2 && id <= packs.size() + 1)
            openPack (packs.getReference (id - 2).folder);
    };
    addAndMakeVisible (packSwitcher);

    renameButton.onClick = [this] { showRenameDialog(); };
    showButton.onClick = [this]
    {
        if (pack != nullptr)
            vd::showInFileManager (pack->folder);
    };
    makeAgainButton.onClick = [this]
    {
        if (pack != nullptr && onMakeAgain)
            onMakeAgain (*pack);
    };
    exportButton.onClick = [this] { showExportMenu(); };
    deleteButton.getProperties().set ("style", "danger");
    deleteButton.onClick = [this] { confirmDelete(); };

    for (auto* button : { &renameButton, &showButton, &makeAgainButton, &exportButton, &deleteButton })
        addAndMakeVisible (button);

    searchField.setFont (vd::uiFont (14.0f, juce::Font::plain));
    searchField.setIndents (12, 7);
    searchField.onTextChange = [this] { applyFilter(); };
    searchField.onEscapeKey = [this]
    {
        // clear() sends no text change, so the filter has to be applied by hand.
        searchField.clear();
        applyFilter();
    };
    addAndMakeVisible (searchField);

    trackFilter.onChange = [this] { applyFilter(); };
    addAndMakeVisible (trackFilter);

    sortBox.addItem ("Pack order", 1);
    sortBox.addItem ("Length", 2);
    sortBox.addItem ("Key", 3);
    // The state holds the zero-based entry index, not the item id: 2 means Key, whose id is 3.
    sortBox.setSelectedItemIndex ((int) processor.state.getProperty ("sort", 0), juce::dontSendNotification);
    sortBox.onChange = [this]
    {
        processor.state.setProperty ("sort", sortBox.getSelectedItemIndex(), nullptr);
        applyFilter();
    };
    addAndMakeVisible (sortBox);

    list.setRowHeight (56);
    list.setMultipleSelectionEnabled (true);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness (0);
    addAndMakeVisible (list);

    volumeKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    volumeKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range comes before the value, since setValue clamps to it; an interval of 0.0 leaves the
    // knob without steps.
    volumeKnob.setRange (0.0, 1.0, 0.0);
    volumeKnob.setDoubleClickReturnValue (true, defaultVolume);
    volumeKnob.setValue (processor.volume.load(), juce::dontSendNotification);
    volumeKnob.onValueChange = [this] { processor.volume.exchange ((float) volumeKnob.getValue()); };
    addAndMakeVisible (volumeKnob);

    stopOnReleaseToggle.setToggleState (processor.state.getProperty ("stopOnRelease", false), juce::dontSendNotification);
    stopOnReleaseToggle.onClick = [this]
    { processor.state.setProperty ("stopOnRelease", stopOnReleaseToggle.getToggleState(), nullptr); };
    addAndMakeVisible (stopOnReleaseToggle);

    inTimeButton.setClickingTogglesState (true);
    inTimeButton.setToggleState (processor.state.getProperty ("previewInTime", true), juce::dontSendNotification);
    // Setting the toggle without notification does not run onClick, so the stored choice is passed
    // to the processor here.
    processor.previewInTime.exchange (inTimeButton.getToggleState());
    inTimeButton.onClick = [this] { setPreviewInTime(); };
    addAndMakeVisible (inTimeButton);

    // The controls' shadows and gradients are drawn again only when a control changes, not at
    // every repaint of the page while a preview plays.
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &packSwitcher, &renameButton, &showButton, &makeAgainButton, &exportButton, &deleteButton, &trackFilter,
             &sortBox, &volumeKnob, &stopOnReleaseToggle, &inTimeButton })
        vd::keepDrawingAsImage (*control);
}

juce::TextButton& BrowserPanel::getActionButton (int index)
{
    juce::TextButton* buttons[] = { &renameButton, &showButton, &makeAgainButton, &exportButton, &deleteButton };
    // The array follows the buttons from left to right. An index out of range is clamped, so -1
    // gives RENAME and 9 gives DELETE; the 4 is the array's last index and must change with it.
    return *buttons[juce::jlimit (0, 4, index)];
}

//==============================================================================
void BrowserPanel::refreshPackList()
{
    packs = vd::listPacks();

    packSwitcher.clear (juce::dontSendNotification);
    packSwitcher.addItem (favouritesLabel(), favouritesItemId);
    packSwitcher.addSeparator();

    for (int i = 0; i < packs.size(); ++i)
    {
        const auto& info = packs.getReference (i);
        packSwitcher.addItem (info.name + countSuffix (info.sampleCount), itemIdOf (i));
    }

    if (pack == nullptr)
        return;

    // Id 0 clears the selection, so a pack that is no longer listed leaves the switcher showing
    // its text for nothing selected.
    packSwitcher.setSelectedId (pack->isFavourites ? favouritesItemId : 0, juce::dontSendNotification);

    if (const auto index = indexOfPack (packs, pack->folder); index >= 0)
        packSwitcher.setSelectedId (itemIdOf (index), juce::dontSendNotification);
}

void BrowserPanel::refreshPackListKeepingSelection()
{
    // Refilling the switcher drops its selection, and with no open pack refreshPackList does not
    // set one again, so the id is kept here.
    const auto id = packSwitcher.getSelectedId();
    refreshPackList();
    packSwitcher.setSelectedId (id, juce::dontSendNotification);
}

void BrowserPanel::openPack (const juce::File& folder)
{
    // A folder missing from packs, such as one made since the last listing, needs a fresh list
    // before it can be selected below. A folder that refers to an element of packs must be found
    // here, since refreshPackList replaces packs and would leave the reference dangling.
    if (folder.getFullPathName().isNotEmpty() && indexOfPack (packs, folder) < 0)
        refreshPackList();

    // The favourites folder counts as readable even when it is not an existing directory.
    const auto readable = folder.isDirectory() || vd::isFavouritesFolder (folder);
    pack = readable ? vd::readPack (folder) : nullptr;
    searchTexts.clear();
    soundLengths.clear();
    keyPitches.clear();
    processor.state.setProperty ("lastPack", openedPack().getFullPathName(), nullptr);

    if (pack != nullptr && pack->isFavourites)
        packSwitcher.setSelectedId (favouritesItemId, juce::dontSendNotification);
    else if (const auto index = pack != nullptr ? indexOfPack (packs, pack->folder) : -1; index >= 0)
        packSwitcher.setSelectedId (itemIdOf (index), juce::dontSendNotification);

    // Refilled before applyFilter runs, because until then the track ids are positions in the
    // previous pack's tracks.
    fillTrackFilter();

    // The category chosen in the last pack is kept if this pack has sounds in it; otherwise the
    // list would come up empty.
    if (categoryFilter.isNotEmpty() && countInCategory (categoryFilter) == 0)
        categoryFilter.clear();

    enableActions();
    applyFilter();
    resized(); // the title takes the room it needs
}

void BrowserPanel::fillTrackFilter()
{
    trackFilter.clear (juce::dontSendNotification);
    trackFilter.addItem (vd::tr ("All tracks"), allTracksItemId);

    // The id comes from the track's position even where a nameless track is skipped: if the second
    // of three has no name, the ids are 2 and 4.
    if (pack != nullptr)
        for (int i = 0; i < pack->tracks.size(); ++i)
            if (const auto name = vd::trackNameOf (pack->tracks[i]); name.isNotEmpty())
                trackFilter.addItem (name, itemIdOf (i));

    trackFilter.setSelectedId (allTracksItemId, juce::dontSendNotification);
}

// Renaming, showing and deleting need a pack with a folder of its own, so the favourites are
// excluded. Export needs only sounds and making again only sources, and neither test excludes the
// favourites.
void BrowserPanel::enableActions()
{
    const auto realPack = pack != nullptr && ! pack->isFavourites;
    renameButton.setEnabled (realPack);
    showButton.setEnabled (realPack);
    deleteButton.setEnabled (realPack);
    exportButton.setEnabled (pack != nullptr && ! pack->sounds.empty());
    makeAgainButton.setEnabled (pack != nullptr && ! pack->sources.isEmpty());
}

juce::StringArray BrowserPanel::categoriesInPack() const
{
    // The empty string stands first for all sounds, so the list is never empty. Categories follow
    // in the order of soundCategories; a sound whose category is missing there counts only under
    // the empty entry.
    juce::StringArray categories { juce::String() };

    if (pack != nullptr)
        for (const auto& category : vd::soundCategories)
            if (countInCategory (category.id) > 0)
                categories.add (category.id);

    return categories;
}

int BrowserPanel::countInCategory (const juce::String& category) const
{
    if (pack == nullptr)
        return 0;

    if (category.isEmpty())
        return (int) pack->sounds.size();

    return (int) std::count_if (pack->sounds.begin(), pack->sounds.end(),
                                [&] (const vd::Sound& sound) { return sound.category == category; });
}

void BrowserPanel::visibilityChanged()
{
    if (! isVisible())
    {
        ticker.stop();
        return;
    }

    // Taken before the refresh, while pack is still the one last shown; the list is refreshed next
    // because the fallback reads packs.
    const auto shown = openedPack();
    refreshPackList();

    // The pack may have changed, or gone, while the page was hidden.
    if (shown.isDirectory() || vd::isFavouritesFolder (shown))
        openPack (shown);
    else
        openPack (packs.isEmpty() ? juce::File() : packs.getReference (0).folder);

    ticker.start();
}

//==============================================================================
bool BrowserPanel::playPreview (const vd::Sound& sound)
{
    const auto request = vd::previewRequestFor (sound);
    return processor.startPreview (sound.file.getFullPathName(), request.tempo, request.beats);
}

void BrowserPanel::setPreviewInTime()
{
    const auto inTime = inTimeButton.getToggleState();
    processor.state.setProperty ("previewInTime", inTime, nullptr);
    // The processor gets the new setting before the restart below, so the loop starts again under
    // it. Sounds that are not loops play on untouched.
    processor.previewInTime.exchange (inTime);

    if (const auto* sound = currentPreviewSound(); sound != nullptr && processor.previewPlaying.load() && vd::isLoop (*sound))
        playPreview (*sound);
}

void BrowserPanel::timerTick (juce::uint32 now)
{
    processor.followHostTempo();

    const auto playing = processor.previewPlaying.load();

    // The second condition adds one repaint after the preview ends, so that its last playing state
    // does not stay on screen.
    if (playing || playing != wasPlaying)
    {
        repaintRows (true);
        repaint (layout.bottomBand);
    }

    wasPlaying = playing;

    // Unsigned subtraction survives the counter's wrap: a status set at 4294967000 and checked at
    // 500 is 796 ms old. While an export is busy its status stays up, however long it takes.
    if (statusText.isNotEmpty() && ! exportBusy && now - statusTime > statusShownMs)
    {
        statusText.clear();
        repaint (layout.topBand);
    }
}

void BrowserPanel::setStatus (const juce::String& text, bool isError, juce::uint32 now)
{
    statusText = text;
    statusIsError = isError;
    statusTime = now;
    repaint (layout.topBand);
}

void BrowserPanel::showFavouritesResult (const juce::Result& result)
{
    if (result.failed())
        setStatus (result.getErrorMessage(), true);
}

void BrowserPanel::toggleFavourite (int row)
{
    const auto* sound = soundAtRow (row);

    if (sound == nullptr)
        return;

    showFavouritesResult (vd::setFavourite (sound->file, sound->packFolder, ! vd::isFavourite (sound->file)));

    // Among the favourites the change alters the list itself, so the pack is read again. openPack
    // replaces pack, so sound must not be used after it.
    if (pack->isFavourites)
        openPack (vd::favouritesFolder());

    refreshPackListKeepingSelection();
    repaintRows();
}

//==============================================================================
void BrowserPanel::refreshTexts()
{
    // changeItemText changes only the list entry; selecting the remembered ids again at the end
    // makes the closed boxes show the new texts.
    const auto packId = packSwitcher.getSelectedId();
    const auto trackId = trackFilter.getSelectedId();
    const auto sortId = sortBox.getSelectedId();
    searchTexts.clear(); // they hold translated category names

    packSwitcher.setTextWhenNothingSelected (vd::tr ("No packs yet"));
    packSwitcher.setTooltip (vd::tr ("Switch pack"));
    renameButton.setButtonText (vd::tr ("RENAME"));
    showButton.setButtonText (vd::tr ("SHOW"));
    makeAgainButton.setButtonText (vd::tr ("MAKE AGAIN"));
    exportButton.setButtonText (vd::tr ("EXPORT"));
    deleteButton.setButtonText (vd::tr ("DELETE"));
    showButton.setTooltip (vd::tr ("Show the pack in the file manager"));
    makeAgainButton.setTooltip (vd::tr ("Back to MAKE with this pack's tracks and numbers: change them and make it again "
                                        "(it takes seconds: the stems are kept)"));
    exportButton.setTooltip (vd::tr ("Copy the pack (or the selected sounds) to a folder or a .zip"));
    deleteButton.setTooltip (vd::tr ("Move the pack to the Trash"));
    searchField.applyFontToAllText (vd::uiFont (14.0f, juce::Font::plain));
    searchField.setTextToShowWhenEmpty (vd::tr ("Search"), juce::Colour (0x47f2ede6));
    trackFilter.setTooltip (vd::tr ("Only the sounds from one track"));
    trackFilter.changeItemText (allTracksItemId, vd::tr ("All tracks"));
    sortBox.changeItemText (1, vd::tr ("Pack order"));
    sortBox.changeItemText (2, vd::tr ("Length"));
    sortBox.changeItemText (3, vd::tr ("Key"));
    volumeKnob.setTooltip (vd::tr ("Pre-listen volume"));
    stopOnReleaseToggle.setButtonText (vd::tr ("Stop on release"));
    inTimeButton.setButtonText (vd::tr ("IN TIME"));
    inTimeButton.setTooltip (vd::tr ("Loops play in your project's tempo without changing their pitch, "
                                     "in time with your track while it plays"));
    packSwitcher.changeItemText (favouritesItemId, favouritesLabel());

    packSwitcher.setSelectedId (packId, juce::dontSendNotification);
    trackFilter.setSelectedId (trackId, juce::dontSendNotification);
    sortBox.setSelectedId (sortId, juce::dontSendNotification);
    resized(); // the translated title and summary take the room they need
    repaint();
    repaintRows();
}

juce::String BrowserPanel::favouritesLabel() const
{
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 ")) + vd::tr ("FAVOURITES") + countSuffix (vd::favouriteCount());
}

juce::String BrowserPanel::packDisplayName() const
{
    if (pack == nullptr)
        return {};

    return pack->isFavourites ? vd::tr ("Favourites") : pack->name;
}

juce::String BrowserPanel::packSummary() const
{
    if (pack == nullptr)
        return {};

    const auto tracks = pack->tracks.size();
    juce::StringArray parts;
    parts.add (tracks == 1 ? vd::tr ("1 TRACK") : vd::tr ("%1 TRACKS", { juce::String (tracks) }));
    parts.add (vd::tr ("%1 SOUNDS", { juce::String ((int) pack->sounds.size()) }));

    // highest doubles as the mark that a tempo has been seen, because a minimum taken against the
    // initial 0 would stay 0. Tempos of 0, 120, 90 and 128 skip the 0 and give 90 to 128; without
    // any tempo the BPM part is left out.
    double lowest = 0.0, highest = 0.0;
    juce::StringArray keys;

    for (const auto& sound : pack->sounds)
    {
        if (sound.bpm > 0.0)
        {
            lowest = highest > 0.0 ? juce::jmin (lowest, sound.bpm) : sound.bpm;
            highest = juce::jmax (highest, sound.bpm);
        }

        if (sound.key.isNotEmpty())
            keys.addIfNotAlreadyThere (sound.key);
    }

    if (highest > 0.0)
        parts.add ((juce::approximatelyEqual (lowest, highest) ? juce::String (lowest)
                                                              : juce::String (lowest) + "-" + juce::String (highest))
                   + " BPM");

    if (! keys.isEmpty())
        parts.add (keys.joinIntoString (" "));

    return parts.joinIntoString (vd::dotSeparator());
}
