// The BROWSE page's sound list: filtering and sorting, the list model, auditions, the keys
// and dragging sounds out.

#include "pages/BrowserPanel.h"

#include "packs/Favourites.h"
#include "packs/MusicalKeys.h"
#include "pages/SampleRow.h"
#include "pages/SoundLabels.h"
#include "platform/FileSystem.h"
#include "processor/VendaroProcessor.h"

#include <algorithm>
#include <unordered_map>

namespace
{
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

/** Builds what a sound is searched by, keeping each category label once per call. */
class SearchTexts
{
public:
    juce::String of (const vd::Sound& sound)
    {
        return (sound.file.getFileName() + " " + categoryLabel (sound) + " " + vd::sourceTrackName (sound) + " "
                + vd::keyLabel (sound))
            .toLowerCase();
    }

private:
    std::unordered_map<juce::String, juce::String> labels;

    const juce::String& categoryLabel (const vd::Sound& sound)
    {
        const auto key = sound.category + "\n" + sound.subkind;
        const auto found = labels.find (key);

        if (found != labels.end())
            return found->second;

        return labels.emplace (key, vd::sampleCategoryLabel (sound)).first->second;
    }
};

bool containsEvery (const juce::String& text, const juce::StringArray& words)
{
    for (const auto& word : words)
        if (! text.contains (word))
            return false;

    return true;
}

void sortSounds (std::vector<int>& indices, const std::vector<vd::Sound>& sounds, int order)
{
    if (order == byLength)
    {
        std::stable_sort (indices.begin(), indices.end(),
                          [&] (int a, int b) { return sounds[(size_t) a].lengthMs < sounds[(size_t) b].lengthMs; });
    }
    else if (order == byKey)
    {
        std::vector<int> pitch (sounds.size());

        for (const auto i : indices)
            pitch[(size_t) i] = vd::pitchClassOfNote (vd::keyLabel (sounds[(size_t) i]));

        std::stable_sort (indices.begin(), indices.end(),
                          [&] (int a, int b) { return pitch[(size_t) a] < pitch[(size_t) b]; });
    }
}
}

//==============================================================================
void BrowserPanel::applyFilter()
{
    visibleSounds.clear();

    if (pack != nullptr)
    {
        const auto trackId = trackFilter.getSelectedId();
        const auto track = trackId < 2 ? juce::String() : pack->tracks[trackId - 2];
        const auto words = searchWordsOf (searchField.getText());
        SearchTexts searchTexts;
        const auto& sounds = pack->sounds;

        for (size_t i = 0; i < sounds.size(); ++i)
        {
            const auto& sound = sounds[i];

            if ((categoryFilter.isNotEmpty() && categoryFilter != sound.category)
                || (track.isNotEmpty() && track != sound.source)
                || (! words.isEmpty() && ! containsEvery (searchTexts.of (sound), words)))
                continue;

            visibleSounds.push_back ((int) i);
        }

        sortSounds (visibleSounds, sounds, sortBox.getSelectedItemIndex());
    }

    list.deselectAllRows();
    list.updateContent();
    list.repaint();
    repaint();
}

int BrowserPanel::getNumRows()
{
    return (int) visibleSounds.size();
}

void BrowserPanel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}

juce::Component* BrowserPanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* sampleRow = dynamic_cast<vd::SampleRow*> (existing);

    if (sampleRow == nullptr)
    {
        delete existing;
        sampleRow = new vd::SampleRow (*this);
    }

    sampleRow->setRow (row);
    return sampleRow;
}

void BrowserPanel::selectedRowsChanged (int lastRowSelected)
{
    if (! suppressAudition && list.getNumSelectedRows() == 1)
        if (const auto* sound = soundAtRow (lastRowSelected))
            playPreview (*sound);

    list.repaint();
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
    if (pack == nullptr || row < 0 || row >= (int) visibleSounds.size())
        return nullptr;

    return &pack->sounds[(size_t) visibleSounds[(size_t) row]];
}

const vd::Sound* BrowserPanel::currentPreviewSound()
{
    if (pack == nullptr)
        return nullptr;

    if (const auto file = processor.previewFile(); file.isNotEmpty())
        for (const auto& sound : pack->sounds)
            if (vd::samePath (sound.file.getFullPathName(), file))
                return &sound;

    return soundAtRow (list.getSelectedRow (0));
}

bool BrowserPanel::isPlayingSound (const vd::Sound* sound)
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

    const auto* sound = currentPreviewSound();

    if (sound == nullptr)
        sound = soundAtRow (0);

    if (sound != nullptr)
        playPreview (*sound);
}

void BrowserPanel::rowClicked (int row, const juce::MouseEvent& event)
{
    suppressAudition = true;
    list.selectRowsBasedOnModifierKeys (row, event.mods, false);
    list.grabKeyboardFocus();

    if (const auto* sound = soundAtRow (row))
    {
        if (isPlayingSound (sound) && event.x < 50)
            processor.stopPreview();
        else
            playPreview (*sound);
    }

    suppressAudition = false;
    list.repaint();
    repaint (layout.bottomBand);
}

juce::StringArray BrowserPanel::filesToDrag (int row)
{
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

    if (key.getTextCharacter() == 'f' || key.getTextCharacter() == 'F')
        return toggleFavouritesOfSelection();

    return false;
}

bool BrowserPanel::toggleFavouritesOfSelection()
{
    std::vector<std::pair<juce::File, juce::File>> chosen;
    const auto selected = list.getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        if (const auto* sound = soundAtRow (selected[i]))
            chosen.emplace_back (sound->file, sound->packFolder);

    if (chosen.empty())
        return false;

    const auto on = ! vd::isFavourite (chosen.front().first);

    for (const auto& [file, packFolder] : chosen)
        vd::setFavourite (file, packFolder, on);

    if (pack->isFavourites)
        openPack (vd::favouritesFolder());

    refreshPackListKeepingSelection();
    list.repaint();
    return true;
}
