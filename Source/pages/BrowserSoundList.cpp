// The BROWSE page's sound list: filtering and sorting, the list model, auditions, the keys
// and dragging sounds out.

#include "pages/BrowserPanel.h"

#include "packs/Favourites.h"
#include "packs/MusicalKeys.h"
#include "pages/SampleRow.h"
#include "pages/SoundLabels.h"
#include "platform/FileSystem.h"
#include "processor/VendaroProcessor.h"
#include "widgets/KeptComponentImage.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{
// The values are the item positions in sortBox, which sortVisibleSounds compares with
// getSelectedItemIndex, so reordering the box means renumbering here.
enum SortOrder
{
    packOrder = 0,
    byLength = 1,
    byKey = 2
};

/** The search words: the text in lower case split at its spaces, empty pieces dropped. */
juce::StringArray searchWordsOf (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text.toLowerCase(), " ", {});
    words.removeEmptyStrings();
    return words;
}

/** Builds what a sound is searched by in lower case, making each category label and track
    name once. */
class SearchTextBuilder
{
public:
    juce::String of (const vd::Sound& sound)
    {
        // The line break keeps category and subkind apart in the key, so "ab" with "c" cannot meet
        // "a" with "bc". A kept label is right only while it depends on nothing but these two
        // fields.
        const auto& label = cached (labels, sound.category + "\n" + sound.subkind, [&] { return vd::sampleCategoryLabel (sound); });
        const auto& track = cached (tracks, sound.source, [&] { return vd::sourceTrackName (sound); });
        return (sound.file.getFileName() + " " + label + " " + track + " " + vd::keyLabel (sound)).toLowerCase();
    }

private:
    using Texts = std::unordered_map<juce::String, juce::String>;
    Texts labels, tracks;

    template <typename Make>
    static const juce::String& cached (Texts& texts, const juce::String& key, Make&& make)
    {
        // make runs only on a miss. The returned reference outlives later insertions, because an
        // unordered_map never moves its elements when it grows.
        const auto found = texts.find (key);
        return found != texts.end() ? found->second : texts.emplace (key, make()).first->second;
    }
};

/** Whether every word occurs in the text. Both are UTF-8, in which a byte-wise match is a match
    of whole characters, so the C library's fast search serves. */
bool containsEvery (const juce::String& text, const juce::StringArray& words)
{
    const auto* raw = text.toRawUTF8();

    for (const auto& word : words)
        if (std::strstr (raw, word.toRawUTF8()) == nullptr)
            return false;

    return true;
}

/** Sorts by a value of each sound, keeping the pack order of equal values. */
void sortBy (std::vector<int>& indices, const std::vector<int>& values)
{
    // The values are looked up by a sound's index in the pack, not by its place in the list, so
    // they must cover the whole pack. With values[4] = 900 and values[7] = 300, the indices 4, 7
    // become 7, 4.
    std::stable_sort (indices.begin(), indices.end(), [&] (int a, int b) { return values[(size_t) a] < values[(size_t) b]; });
}
}

// Reorders visibleSounds in place. It reads pack without a check, so the caller must know that a
// pack is open, as applyFilter does.
void BrowserPanel::sortVisibleSounds()
{
    const auto& sounds = pack->sounds;
    const auto order = sortBox.getSelectedItemIndex();

    // applyFilter adds the indices in ascending order, so pack order is already there. An index of
    // -1, when nothing is chosen in the box, ends here too.
    if (order != byLength && order != byKey)
        return;

    auto& values = order == byLength ? soundLengths : keyPitches;

    // The values cover every sound of the pack, so a new filter reuses them. Only a differing
    // count refills them: a pack with as many sounds would get the old values unless both vectors
    // are emptied when the pack changes.
    if (values.size() != sounds.size())
    {
        values.clear();

        for (const auto& sound : sounds)
            values.push_back (order == byLength ? sound.lengthMs : vd::pitchClassOfNote (vd::keyLabel (sound)));
    }

    sortBy (visibleSounds, values);
}

//==============================================================================
void BrowserPanel::applyFilter()
{
    visibleSounds.clear();

    if (pack != nullptr)
    {
        const auto trackId = trackFilter.getSelectedId();
        // Ids 0 (nothing chosen) and 1 mean all tracks; track ids start at 2, so id 5 picks
        // tracks[3].
        const auto track = trackId < 2 ? juce::String() : pack->tracks[trackId - 2];
        const auto words = searchWordsOf (searchField.getText());
        const auto& sounds = pack->sounds;

        // The texts are built at the first search, so a pack that is only browsed never pays for
        // them. As with the sort values, only the count shows that they are out of date.
        if (! words.isEmpty() && searchTexts.size() != sounds.size())
        {
            SearchTextBuilder builder;
            searchTexts.clear();
            searchTexts.reserve (sounds.size());

            for (const auto& sound : sounds)
                searchTexts.push_back (builder.of (sound));
        }

        for (size_t i = 0; i < sounds.size(); ++i)
        {
            const auto& sound = sounds[i];

            // An empty filter lets every sound through, and the costlier text search comes last.
            // searchTexts may be read only when there are words, since otherwise it may not be
            // filled.
            if ((categoryFilter.isNotEmpty() && categoryFilter != sound.category)
                || (track.isNotEmpty() && track != sound.source)
                || (! words.isEmpty() && ! containsEvery (searchTexts[i], words)))
                continue;

            visibleSounds.push_back ((int) i);
        }

        sortVisibleSounds();
    }

    // The selection is held as row numbers, which now stand for other sounds. Clearing it starts
    // no audition, because selectedRowsChanged plays only when exactly one row is selected.
    list.deselectAllRows();
    list.updateContent();
    repaintRows();
    repaint();
}

int BrowserPanel::getNumRows()
{
    return (int) visibleSounds.size();
}

// The SampleRow components from refreshComponentForRow do the drawing.
void BrowserPanel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}

void BrowserPanel::repaintRows (bool playbackOnly)
{
    // Covers only the rows in view: at 400 px high with 40 px rows and row 5 on top, rows 5 to 16.
    // The extra two allow for rows cut off at either edge, and jmax turns the -1 of an empty spot
    // into 0.
    const auto first = juce::jmax (0, list.getRowContainingPosition (0, 0));
    const auto last = juce::jmin (getNumRows(), first + list.getHeight() / juce::jmax (1, list.getRowHeight()) + 2);

    // With playbackOnly, a row counts if it was playing when last set or is playing now, so the
    // row that has just stopped loses its mark as well.
    for (int row = first; row < last; ++row)
        if (auto* sampleRow = dynamic_cast<vd::SampleRow*> (list.getComponentForRowNumber (row)))
            if (! playbackOnly || sampleRow->getItem().playing || isPlayingSound (soundAtRow (row)))
                sampleRow->setRow (row, rowItem (row));
}

vd::SampleRow::Item BrowserPanel::rowItem (int row) const
{
    vd::SampleRow::Item item;

    if (const auto* sound = soundAtRow (row))
    {
        item.sound = *sound;
        item.selected = list.isRowSelected (row);
        item.playing = isPlayingSound (sound);
        item.favourite = vd::isFavourite (sound->file);
        item.inFavourites = isShowingFavourites();
        item.playPosition = item.playing ? processor.previewPosition.load() : -1.0f;
    }

    return item;
}

juce::Component* BrowserPanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list hands over ownership of existing, which may be null: it must be returned or deleted
    // here.
    auto* sampleRow = dynamic_cast<vd::SampleRow*> (existing);

    if (sampleRow == nullptr)
    {
        delete existing;
        sampleRow = new vd::SampleRow();
        vd::keepDrawingAsImage (*sampleRow); // rows are drawn again only when they change
        // The callbacks use the row number they are given and do not capture row, since the list
        // reuses a component for other rows as it scrolls.
        sampleRow->onPress = [this] (int pressed, const juce::MouseEvent& event) { rowClicked (pressed, event); };
        sampleRow->onStarPress = [this] (int pressed) { toggleFavourite (pressed); };
        sampleRow->onDragOut = [this] (int pressed) { dragSelectionOut (pressed); };
        sampleRow->onRelease = [this]
        {
            if (stopsOnRelease())
                processor.stopPreview();
        };
    }

    sampleRow->setRow (row, rowItem (row));
    return sampleRow;
}

void BrowserPanel::selectedRowsChanged (int lastRowSelected)
{
    // Auditions a row reached with the keys. Mouse presses are held back by suppressAudition
    // because rowClicked plays the sound itself, and selecting several rows plays nothing.
    if (! suppressAudition && list.getNumSelectedRows() == 1)
        if (const auto* sound = soundAtRow (lastRowSelected))
            playPreview (*sound);

    repaintRows();
    repaint (layout.bottomBand);
}

void BrowserPanel::returnKeyPressed (int lastRowSelected)
{
    if (const auto* sound = soundAtRow (lastRowSelected))
        playPreview (*sound);
}

//==============================================================================
const vd::Sound* BrowserPanel::soundAtRow (int row) const
{
    // Callers pass -1 for no selection or a row beyond a list that has shrunk, and get null.
    // Otherwise the pointer leads into pack->sounds and must not be kept once the pack changes.
    if (pack == nullptr || row < 0 || row >= (int) visibleSounds.size())
        return nullptr;

    return &pack->sounds[(size_t) visibleSounds[(size_t) row]];
}

const vd::Sound* BrowserPanel::currentPreviewSound()
{
    if (pack == nullptr)
        return nullptr;

    // The previewed file is looked for in the whole pack, so it is found even when the filter
    // hides it. Failing that, the first selected row counts, or null without one.
    if (const auto file = processor.previewFile(); file.isNotEmpty())
        for (const auto& sound : pack->sounds)
            if (vd::samePath (sound.file.getFullPathName(), file))
                return &sound;

    return soundAtRow (list.getSelectedRow (0));
}

bool BrowserPanel::isPlayingSound (const vd::Sound* sound) const
{
    return sound != nullptr && processor.previewPlaying.load()
        && vd::samePath (processor.previewFile(), sound->file.getFullPathName());
}

void BrowserPanel::togglePreview()
{
    if (processor.previewPlaying.load())
    {
        processor.stopPreview();
        return;
    }

    // Starts the last previewed sound if the pack has it, else the selected one, else the top row;
    // an empty list does nothing.
    const auto* sound = currentPreviewSound();

    if (sound == nullptr)
        sound = soundAtRow (0);

    if (sound != nullptr)
        playPreview (*sound);
}

void BrowserPanel::rowClicked (int row, const juce::MouseEvent& event)
{
    // Selecting calls selectedRowsChanged at once, which would start the sound before the test
    // below asks whether it was already playing. The flag must be lowered again before returning,
    // or the arrow keys would stay silent.
    suppressAudition = true;
    // The false marks a press, not a release: pressing one of several selected rows then keeps
    // them all, so they can be dragged together.
    list.selectRowsBasedOnModifierKeys (row, event.mods, false);
    list.grabKeyboardFocus();

    if (const auto* sound = soundAtRow (row))
    {
        // On the playing row a press at x = 20 stops the sound, while one at x = 200 plays it from
        // a new call.
        if (isPlayingSound (sound) && event.x < 50)
            processor.stopPreview();
        else
            playPreview (*sound);
    }

    suppressAudition = false;
    repaintRows();
    repaint (layout.bottomBand);
}

juce::StringArray BrowserPanel::filesToDrag (int row)
{
    // A row outside the selection becomes the only one selected, without scrolling. This happens
    // when a press with the command modifier has just deselected it.
    if (! list.isRowSelected (row))
        list.selectRow (row, true, true);

    juce::StringArray files;
    const auto selected = list.getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        if (const auto* sound = soundAtRow (selected[i]))
            files.add (sound->file.getFullPathName());

    return files;
}

void BrowserPanel::dragSelectionOut (int row)
{
    const auto files = filesToDrag (row);

    // The false lets the target copy the files but not move them, so the pack keeps its own.
    if (! files.isEmpty())
        juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr, nullptr);
}

//==============================================================================
bool BrowserPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        togglePreview();
        return true;
    }

    // Without a selection the result is false and the key passes on to other handlers.
    if (key.getTextCharacter() == 'f' || key.getTextCharacter() == 'F')
        return toggleFavouritesOfSelection();

    return false;
}

bool BrowserPanel::toggleFavouritesOfSelection()
{
    std::vector<vd::SoundInPack> chosen;
    const auto selected = list.getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        if (const auto* sound = soundAtRow (selected[i]))
            chosen.emplace_back (sound->file, sound->packFolder);

    if (chosen.empty())
        return false;

    // The first selected sound decides for all: if it is a favourite, the whole selection is
    // cleared, otherwise the whole selection is set.
    showFavouritesResult (vd::setFavourites (chosen, ! vd::isFavourite (chosen.front().first)));

    // A non-empty chosen proves that pack is set, since soundAtRow returns null without one. The
    // favourites pack is reopened because its own contents have just changed.
    if (pack->isFavourites)
        openPack (vd::favouritesFolder());

    refreshPackListKeepingSelection();
    repaintRows();
    return true;
}
