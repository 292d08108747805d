/*
 * Lets the user play, fill, shuffle, lock and clear the pads of the open pack's kit. The kit is a
 * value tree held by the processor: an action changes that tree first, then refreshPad has the
 * processor reload the pad and redraws what shows it. The vector pack->sounds holds the pack's own
 * sounds up to ownSoundCount and, behind them, the sounds that pads borrow from other packs.
 * Choosing a source or a pad leads through selectPad, which refills the category box, to
 * rebuildCandidates, which lists indices into the sounds of source().
 */
#include "pages/KitPanel.h"

#include "Language.h"
#include "packs/Favourites.h"
#include "packs/PackList.h"
#include "pages/CandidateRow.h"
#include "pages/PadView.h"
#include "platform/FileSystem.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"
#include "widgets/CategoryBox.h"
#include "widgets/KeptComponentImage.h"

#include <algorithm>
#include <map>

namespace
{
// Must stay at 16 or below: padWasPlaying has 16 entries, and resized() lays the pads out as four
// rows of four, so a pad 16 would land in row -1.
constexpr int padCount = KitPlayer::numPads;
constexpr int tickIntervalMs = 33;

/** The pad's child of the kit, looked up without creating it; invalid when missing. */
juce::ValueTree findPad (const juce::ValueTree& kit, int pad)
{
    // The default of -1 keeps a child without an index from passing for pad 0.
    for (const auto child : kit)
        if ((int) child.getProperty ("index", -1) == pad)
            return child;

    return {};
}

/** The first sound of the list whose file is the path; end when none is. */
std::vector<vd::Sound>::iterator findByFile (std::vector<vd::Sound>& sounds, const juce::String& path)
{
    return std::find_if (sounds.begin(), sounds.end(),
                         [&] (const vd::Sound& sound) { return vd::samePath (sound.file.getFullPathName(), path); });
}

/** The pack folder of a borrowed sound whose stored pack folder is gone: the nearest folder
    above the file that holds a manifest; the stored folder when none does. */
juce::File packFolderAbove (const juce::File& file, const juce::File& storedFolder)
{
    // Walks up by path: for a/pack/drums/kick.wav it tries a/pack/drums, then a/pack, and so on,
    // so the innermost manifest wins.
    for (auto folder = file.getParentDirectory(); folder.getFullPathName().isNotEmpty(); folder = folder.getParentDirectory())
    {
        if (vd::isRegularFile (folder.getChildFile ("manifest.json")))
            return folder;

        // The parent of a root folder is the root itself, so without this stop the loop would
        // never end there.
        if (folder.getParentDirectory() == folder)
            break;
    }

    return storedFolder;
}
}

//==============================================================================
KitPanel::KitPanel (VendaroProcessor& p)
    : processor (p), ticker (*this, tickIntervalMs, [this] { tick (juce::Time::getMillisecondCounter()); })
{
    // Gives each page its own series of shuffles instead of the same one every time.
    random.setSeedRandomly();
    list.setModel (this);

    // Added in pad order, so pads[n] is the view of pad n everywhere below.
    for (int pad = 0; pad < padCount; ++pad)
        addAndMakeVisible (pads.add (new PadView (*this, pad)));

    shuffleKitButton.onClick = [this] { shuffleKit(); };
    resetButton.onClick = [this] { resetKit(); };
    exportButton.onClick = [this] { showExportMenu(); };
    playButton.onClick = [this] { triggerPad (selectedPad); };
    shuffleButton.onClick = [this] { shufflePad (selectedPad); };
    // The button flips itself on a click before onClick runs; toggleLock then sets it again from
    // the kit, which has the last word.
    lockButton.setClickingTogglesState (true);
    lockButton.onClick = [this] { toggleLock (selectedPad); };
    clearButton.onClick = [this] { clearPad (selectedPad); };

    // The buttons' shadows and glows are drawn again only when a button changes.
    for (auto* button : { &exportButton, &shuffleKitButton, &resetButton, &playButton, &shuffleButton, &lockButton, &clearButton })
    {
        vd::keepDrawingAsImage (*button);
        addAndMakeVisible (button);
    }

    vd::keepDrawingAsImage (categoryBox);
    vd::keepDrawingAsImage (sourceBox);
    categoryBox.onChange = [this] { rebuildCandidates(); };
    addAndMakeVisible (categoryBox);
    sourceBox.onChange = [this] { sourceChanged(); };
    addAndMakeVisible (sourceBox);

    list.setRowHeight (44);
    list.updateContent();
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness (0);
    addAndMakeVisible (list);

    // Needed for keyPressed to receive the space bar once the page has grabbed the focus.
    setWantsKeyboardFocus (true);
    refreshTexts();
}

// Defined here because the header only forward-declares PadView, and destroying the owned pads
// needs the complete type.
KitPanel::~KitPanel() = default;

// The page does its periodic work only while visible. The reload comes before the ticker starts,
// so the first step already sees the pack and kit now named by the state.
void KitPanel::visibilityChanged()
{
    if (! isVisible())
    {
        ticker.stop();
        return;
    }

    reloadFromState();
    ticker.start();

    // A component can be visible while a parent is hidden or no window holds it yet; the focus can
    // only be taken when it is really on screen.
    if (isShowing())
        grabKeyboardFocus();
}

bool KitPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Returning false passes the key on to the parent components, so a space with Shift, Ctrl or
    // Alt stays free for others.
    if (key.getKeyCode() != juce::KeyPress::spaceKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    triggerPad (selectedPad);
    return true;
}

void KitPanel::tick (juce::uint32 now)
{
    for (int pad = 0; pad < padCount; ++pad)
    {
        const auto playing = isPadPlaying (pad);

        // A pad that has just stopped is drawn once more, which removes its playing look; after
        // that an idle pad costs no repaint.
        if (playing || padWasPlaying[pad])
        {
            pads[pad]->repaint();

            if (pad == selectedPad)
                repaint (layout.padSoundArea);
        }

        padWasPlaying[pad] = playing;
    }

    if (status.expire (now))
        repaint (layout.leftArea);
}

void KitPanel::refreshTexts()
{
    const std::pair<juce::TextButton*, const char*> texts[] = {
        { &exportButton, "EXPORT KIT" }, { &shuffleKitButton, "SHUFFLE KIT" }, { &resetButton, "RESET" },
        { &playButton, "PLAY" }, { &shuffleButton, "SHUFFLE" }, { &lockButton, "LOCK" }, { &clearButton, "CLEAR" },
    };

    for (const auto& [button, text] : texts)
        button->setButtonText (vd::tr (text));

    exportButton.setTooltip (vd::tr ("The kit as a Drum Rack in Live's browser, or as a folder of numbered WAVs (+ the Drum Rack) for any DAW"));
    shuffleKitButton.setTooltip (vd::tr ("Another sound of the same kind on every pad that isn't locked"));
    resetButton.setTooltip (vd::tr ("Back to the starter kit (locked pads stay)"));
    shuffleButton.setTooltip (vd::tr ("Another sound of the same kind on this pad"));
    lockButton.setTooltip (vd::tr ("SHUFFLE KIT and RESET leave a locked pad alone"));
    categoryBox.setTooltip (vd::tr ("Which sounds the list shows"));
    sourceBox.setTooltip (vd::tr ("Where the sounds come from: this pack, your FAVOURITES or any other pack"));

    // While hidden only the texts change, as the next show refills the combos through
    // reloadFromState. The constructor's call also skips this, since a component starts out
    // invisible.
    if (isVisible())
    {
        const auto category = categoryBox.getSelectedId();
        fillSourceCombo();
        selectPad (selectedPad);

        // selectPad has just chosen the category of the pad's sound; this puts the user's own
        // choice back if the refilled box still offers it. The box is set silently, so the list
        // has to be rebuilt by hand.
        if (categoryBox.indexOfItemId (category) >= 0)
        {
            categoryBox.setSelectedId (category, juce::dontSendNotification);
            rebuildCandidates();
        }
    }

    resized();
    repaint();
}

//==============================================================================
void KitPanel::reloadFromState()
{
    // Counted only when refreshPack reports true. At any other time the vector may already carry
    // borrowed sounds at its end, and they would be counted as the pack's own.
    if (vd::refreshPack (pack, vd::storedFile (processor.state.getProperty ("lastPack"))))
        ownSoundCount = pack != nullptr ? pack->sounds.size() : 0;

    if (pack != nullptr)
    {
        // A kit without sounds is filled before the borrowed sounds are looked up and before the
        // processor is told which pack to play.
        if (const auto kit = kitTree(); vd::kitIsEmpty (kit))
            vd::resetKit (kit, *pack);

        loadBorrowedSounds();
        processor.setKitPack (pack->folder);
    }

    // Before selectPad, because it may drop sourcePack, and selectPad fills the category box from
    // whatever source is left.
    fillSourceCombo();
    updateEnabledState();
    selectPad (selectedPad);
    repaint();
}

// Rebuilds the tail of pack->sounds from the kit. It erases everything behind ownSoundCount first,
// so repeated calls don't pile up copies; with 40 own sounds and 2 borrowed, the vector shrinks
// from 42 to 40 and grows again. Needs an open pack.
void KitPanel::loadBorrowedSounds()
{
    auto& sounds = pack->sounds;
    sounds.erase (sounds.begin() + (std::ptrdiff_t) ownSoundCount, sounds.end());

    // Each foreign pack is read once, however many pads borrow from it.
    std::map<juce::String, std::unique_ptr<vd::Pack>> packs;

    for (const auto pad : kitTree())
    {
        const auto file = vd::storedFile (pad.getProperty ("file"));

        // Skips empty pads, sounds the pack has itself, and a borrowed sound that an earlier pad
        // has already brought in.
        if (file == juce::File() || findByFile (sounds, file.getFullPathName()) != sounds.end())
            continue;

        auto folder = vd::storedFile (pad.getProperty ("pack"));

        if (! folder.isDirectory())
            folder = packFolderAbove (file, folder);

        // A reference into the map, so a pack read below is kept for the next pad that borrows
        // from the same folder.
        auto& other = packs[folder.getFullPathName()];

        if (other == nullptr && folder.isDirectory())
            other = vd::readPack (folder);

        // Without a readable pack the sound isn't added; the pad's entry in the kit stays as it
        // is.
        if (other == nullptr)
            continue;

        for (const auto& sound : other->sounds)
            if (vd::samePath (sound.file, file))
                sounds.push_back (sound);
    }
}

juce::ValueTree KitPanel::kitTree()
{
    return pack != nullptr ? processor.getKitTree (pack->folder) : juce::ValueTree();
}

// The lock button, list and right column show only the selected pad, so a change on another pad
// leaves them alone. Call it after the kit has changed, as the processor reloads the pad here.
void KitPanel::refreshPad (int pad)
{
    processor.loadPadSound (pad);
    pads[pad]->repaint();

    if (pad == selectedPad)
    {
        lockButton.setToggleState (isPadLocked (pad), juce::dontSendNotification);
        list.updateContent(); // the rows show the pad's new sound
        repaint (layout.rightArea);
    }
}

void KitPanel::refreshAllPads()
{
    for (int pad = 0; pad < padCount; ++pad)
        refreshPad (pad);
}

juce::Rectangle<int> KitPanel::getPadBounds (int pad) const
{
    return pads[pad]->getBounds();
}

// Use the pointer at once and don't store it: assignCandidate may append to pack->sounds and
// loadBorrowedSounds erases from it, and either can leave it dangling.
const vd::Sound* KitPanel::padSound (int pad) const
{
    return pack != nullptr ? vd::findPadSound (processor.getKitTree (pack->folder), pad, *pack) : nullptr;
}

bool KitPanel::isPadLocked (int pad) const
{
    // A pad missing from the kit gives an invalid tree, whose getProperty returns the default, so
    // it counts as unlocked.
    return pack != nullptr && (bool) findPad (processor.getKitTree (pack->folder), pad).getProperty ("locked", false);
}

juce::String KitPanel::openPackName() const
{
    if (pack == nullptr)
        return {};

    return pack->isFavourites ? vd::tr ("Favourites") : pack->name;
}

void KitPanel::triggerPad (int pad)
{
    // Sets the trigger to 1 instead of adding to it, so repeated presses don't add up in the
    // value. Pad numbers outside the kit are ignored.
    if (juce::isPositiveAndBelow (pad, padCount))
        processor.kitPlayer.triggers[(size_t) pad].exchange (1.0f);
}

// Unlike triggerPad, this doesn't check the number: pad must lie between 0 and padCount - 1.
bool KitPanel::isPadPlaying (int pad) const
{
    return processor.kitPlayer.playing[(size_t) pad].load();
}

float KitPanel::padPosition (int pad) const
{
    return processor.kitPlayer.positions[(size_t) pad].load();
}

void KitPanel::setStatus (const juce::String& text, bool isError)
{
    status.show (text, isError);
    repaint (layout.leftArea);
}

void KitPanel::updateEnabledState()
{
    const auto open = pack != nullptr;

    for (auto* control : std::initializer_list<juce::Component*> { &exportButton, &shuffleKitButton, &resetButton, &playButton,
                                                                   &shuffleButton, &lockButton, &clearButton, &categoryBox, &sourceBox })
        control->setEnabled (open);

    // With no pack the pads are hidden, which leaves the grid free for the message that
    // paintLeftColumn writes there.
    for (auto* pad : pads)
        pad->setVisible (open);
}

//==============================================================================
const vd::Pack* KitPanel::source() const
{
    return sourcePack != nullptr ? sourcePack.get() : pack.get();
}

size_t KitPanel::countedSize() const
{
    if (sourcePack != nullptr)
        return sourcePack->sounds.size();

    // Leaves out the borrowed sounds at the end of the vector, so they don't appear among the
    // pack's own.
    return pack != nullptr ? ownSoundCount : 0;
}

// Fills the box so that id 1 is the open pack and id n + 2 is sourceFolders[n]. The chosen source
// is found again by its folder, not its id, since ids shift when packs come or go. All changes are
// silent: a notification would run sourceChanged, which drops sourcePack and reads it again.
void KitPanel::fillSourceCombo()
{
    const auto remembered = sourcePack != nullptr ? sourcePack->folder.getFullPathName() : juce::String();

    sourceBox.clear (juce::dontSendNotification);
    sourceFolders.clear();
    sourceBox.addItem (vd::tr ("From this pack"), 1);

    if (pack != nullptr)
    {
        const auto from = vd::tr ("From %1");

        if (! pack->isFavourites)
        {
            sourceFolders.add (vd::favouritesFolder().getFullPathName());
            const auto favourites = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 ")) + vd::tr ("FAVOURITES");
            sourceBox.addItem (vd::fillPlaceholders (from, { favourites }), 2);
        }

        for (const auto& info : vd::listPacks())
        {
            if (vd::samePath (info.folder, pack->folder))
                continue;

            sourceFolders.add (info.folder.getFullPathName());
            // The folder was added just before, so size + 1 equals its index + 2: with FAVOURITES
            // at index 0 and id 2, the first pack gets index 1 and id 3.
            sourceBox.addItem (vd::fillPlaceholders (from, { info.name }), sourceFolders.size() + 1);
        }
    }

    // A folder that is no longer listed gives the list's size as index, which fails the range
    // check below and falls back to the open pack.
    const auto index = remembered.isEmpty() ? -1 : (int) std::distance (sourceFolders.begin(),
        std::find_if (sourceFolders.begin(), sourceFolders.end(), [&] (const juce::String& f) { return vd::samePath (f, remembered); }));

    if (juce::isPositiveAndBelow (index, sourceFolders.size()))
    {
        sourceBox.setSelectedId (index + 2, juce::dontSendNotification);
    }
    else
    {
        sourceBox.setSelectedId (1, juce::dontSendNotification);
        sourcePack.reset();
    }
}

void KitPanel::sourceChanged()
{
    // Id 3 gives index 1; id 1, the open pack, gives -1 and so leaves sourcePack empty.
    const auto index = sourceBox.getSelectedId() - 2;
    sourcePack.reset();

    if (juce::isPositiveAndBelow (index, sourceFolders.size()))
        sourcePack = vd::readPack (juce::File (sourceFolders[index]));

    selectPad (selectedPad);
}

// Also serves as the refresh after the source has changed, so it does its full work even when the
// pad stays the same. It moves the category box to the pad's category, which replaces any category
// the user had picked.
void KitPanel::selectPad (int pad)
{
    const auto old = selectedPad;
    // Out-of-range numbers are pulled to the nearest pad: with 16 pads, -1 becomes 0 and 20
    // becomes 15.
    selectedPad = juce::jlimit (0, padCount - 1, pad);
    pads[old]->repaint();
    pads[selectedPad]->repaint();
    lockButton.setToggleState (isPadLocked (selectedPad), juce::dontSendNotification);

    if (const auto* from = source(); pack != nullptr && from != nullptr)
    {
        const auto* sound = padSound (selectedPad);
        // An empty pad suggests the first of its starter categories.
        const auto wanted = sound != nullptr ? sound->category : vd::starterCategories (selectedPad)[0];
        vd::fillCategoryBox (categoryBox, from->sounds.begin(), from->sounds.begin() + (std::ptrdiff_t) countedSize(), wanted);
    }
    else
    {
        vd::fillCategoryBox (categoryBox, {}, {}, {});
    }

    rebuildCandidates();
    repaint (layout.rightArea);
}

// Turns the filter into row numbers: for kick, snare, kick and the filter kick, candidates becomes
// 0, 2, so row 1 is sound 2. An empty filter lets everything through. Run it whenever the source
// or the category changes, as old indices would point at other sounds.
void KitPanel::rebuildCandidates()
{
    candidates.clear();

    if (const auto* from = source(); pack != nullptr && from != nullptr)
    {
        const auto filter = vd::selectedCategory (categoryBox);

        for (size_t i = 0; i < countedSize(); ++i)
            if (filter.isEmpty() || from->sounds[i].category == filter)
                candidates.push_back ((int) i);
    }

    list.updateContent();
    list.repaint();
}

int KitPanel::getNumRows()
{
    return (int) candidates.size();
}

// The list box owns the component returned here and hands it back for reuse, so one that isn't a
// CandidateRow has to be deleted. The box may also ask for rows past the last; candidateAt then
// gives null and the row is set without a sound.
juce::Component* KitPanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* candidateRow = dynamic_cast<CandidateRow*> (existing);

    if (candidateRow == nullptr)
    {
        delete existing;
        candidateRow = new CandidateRow();
        // Takes the row from the call and captures none, because the same component is reused for
        // other rows.
        candidateRow->onPress = [this] (int pressed) { assignCandidate (pressed); };
    }

    const auto* sound = candidateAt (row);
    candidateRow->setRow (row, { sound != nullptr ? std::optional (*sound) : std::nullopt, isCandidateOnSelectedPad (sound) });
    return candidateRow;
}

const vd::Sound* KitPanel::candidateAt (int row) const
{
    const auto* from = source();

    if (pack == nullptr || from == nullptr || ! juce::isPositiveAndBelow (row, (int) candidates.size()))
        return nullptr;

    const auto index = (size_t) candidates[(size_t) row];
    return index < from->sounds.size() ? &from->sounds[index] : nullptr;
}

bool KitPanel::isCandidateOnSelectedPad (const vd::Sound* sound) const
{
    // Compares paths, not addresses, so a sound listed from another source matches its borrowed
    // copy in the open pack.
    const auto* onPad = sound != nullptr ? padSound (selectedPad) : nullptr;
    return onPad != nullptr && vd::samePath (onPad->file, sound->file);
}

void KitPanel::assignCandidate (int row)
{
    const auto* candidate = candidateAt (row);

    if (candidate == nullptr)
        return;

    // A sound of another source is kept behind the pack's own sounds, as a borrowed sound.
    auto& sounds = pack->sounds;
    auto found = findByFile (sounds, candidate->file.getFullPathName());

    if (found == sounds.end())
    {
        const auto copy = *candidate;
        sounds.push_back (copy);
        // push_back may move the vector's storage, which makes the old iterator invalid.
        // ownSoundCount stays as it was, and that is what marks the new entry as borrowed.
        found = sounds.end() - 1;
    }

    vd::setPadSound (kitTree(), selectedPad, &*found);
    refreshPad (selectedPad);
    triggerPad (selectedPad);
}

//==============================================================================
void KitPanel::padClicked (int pad, const juce::MouseEvent& event)
{
    grabKeyboardFocus();

    if (event.mods.isPopupMenu())
    {
        selectPad (pad);
        showPadMenu (pad);
        return;
    }

    // Pressing the selected pad again skips selectPad, which would reset the category the user is
    // browsing.
    if (pad != selectedPad)
        selectPad (pad);

    triggerPad (pad);
}

// The ids 1 to 4 must match the cases in padMenuChosen; a menu closed without a choice reports 0,
// which does nothing there.
juce::PopupMenu KitPanel::padMenu (int pad) const
{
    const auto open = pack != nullptr;

    juce::PopupMenu menu;
    menu.addItem (1, vd::tr ("Play"));
    menu.addItem (2, vd::tr ("Shuffle"), open);
    menu.addItem (3, vd::tr (isPadLocked (pad) ? "Unlock" : "Lock"), open);
    menu.addItem (4, vd::tr ("Clear"), padSound (pad) != nullptr);
    return menu;
}

void KitPanel::showPadMenu (int pad)
{
    auto menu = padMenu (pad);
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu returns at once and answers later. The safe pointer turns null if the page is
    // deleted meanwhile, and the captured pad keeps the answer on the pad that was clicked even if
    // the selection moves.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (pads[pad]),
                        [safe = juce::Component::SafePointer<KitPanel> (this), pad] (int id)
                        {
                            if (safe != nullptr)
                                safe->padMenuChosen (pad, id);
                        });
}

void KitPanel::padMenuChosen (int pad, int id)
{
    switch (id)
    {
        case 1: triggerPad (pad); break;
        case 2: shufflePad (pad); break;
        case 3: toggleLock (pad); break;
        case 4: clearPad (pad); break;
        default: break;
    }
}

void KitPanel::shufflePad (int pad)
{
    // When pickPadSound returns false, nothing is reloaded or played.
    if (pack != nullptr && vd::pickPadSound (kitTree(), pad, *pack, random))
    {
        refreshPad (pad);
        triggerPad (pad);
    }
}

void KitPanel::toggleLock (int pad)
{
    if (pack != nullptr)
    {
        auto tree = vd::getPad (kitTree(), pad);
        tree.setProperty ("locked", ! (bool) tree.getProperty ("locked", false), nullptr);
        refreshPad (pad);
    }

    // Covers what refreshPad doesn't: without a pack the button has still flipped itself and is
    // set back to off here.
    lockButton.setToggleState (isPadLocked (selectedPad), juce::dontSendNotification);
}

void KitPanel::clearPad (int pad)
{
    if (pack == nullptr)
        return;

    vd::setPadSound (kitTree(), pad, nullptr);
    refreshPad (pad);
}

void KitPanel::shuffleKit()
{
    if (pack == nullptr)
        return;

    // Unlike shufflePad, this plays nothing afterwards; the pads are only reloaded and redrawn.
    vd::shuffleKit (kitTree(), *pack, random);
    refreshAllPads();
}

void KitPanel::resetKit()
{
    if (pack == nullptr)
        return;

    vd::resetKit (kitTree(), *pack);
    refreshAllPads();
}

//==============================================================================
juce::TextButton& KitPanel::getButton (ButtonId id)
{
    switch (id)
    {
        case ButtonId::exportKit:  return exportButton;
        case ButtonId::shuffleKit: return shuffleKitButton;
        case ButtonId::reset:      return resetButton;
        case ButtonId::play:       return playButton;
        case ButtonId::shuffle:    return shuffleButton;
        case ButtonId::lock:       return lockButton;
        case ButtonId::clear:      return clearButton;
    }

    // Reached only by a value outside the enum, since each enumerator returns above.
    return exportButton;
}

PadView& KitPanel::getPadView (int pad)
{
    return *pads[pad];
}
