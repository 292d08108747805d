/*
 * Stores a kit as a ValueTree with one Pad child per pad and fills the pads from a pack's sounds.
 * Pads are matched by their index property, not by child order, and getPad creates those that are
 * absent. setPadSound writes a sound's id, category and paths as text, which findPadSound later
 * matches against a pack. Shuffling and resetting build on these and leave locked pads as they
 * are.
 */
#include "processor/KitModel.h"

#include "packs/Favourites.h"
#include "packs/PackPaths.h"
#include "platform/FileSystem.h"

namespace vd
{
namespace
{
constexpr int padCount = 16;

// One entry per pad, with categories separated by spaces in order of preference: pad 1 tries perc
// first, then snare_clap.
const char* const starterTable[padCount] = {
    "kick",           "perc snare_clap", "snare_clap", "snare_clap perc",
    "perc",           "perc",            "hat_closed", "perc",
    "hat_closed hat_open", "perc",       "hat_open hat_closed", "perc snare_clap",
    "fx vocal",       "vocal fx",        "bass",       "chord vocal",
};

const juce::StringArray& fxOrder()
{
    static const juce::StringArray order { "Impact", "Reverse", "Tape Stop", "Echo",
                                           "Vocal Throw", "Downlifter", "Sweep", "Riser" };
    return order;
}

bool isLocked (const juce::ValueTree& pad)
{
    return (bool) pad.getProperty ("locked", false);
}

// A child without an index gives -1, which matches no real pad.
int indexOf (const juce::ValueTree& pad)
{
    return (int) pad.getProperty ("index", -1);
}
}

// A ValueTree is a handle to shared data, so the kit passed by value is still the caller's kit,
// and a created pad appears in it.
juce::ValueTree getPad (juce::ValueTree kit, int pad)
{
    for (auto child : kit)
        if (indexOf (child) == pad)
            return child;

    juce::ValueTree created ("Pad");
    created.setProperty ("index", pad, nullptr);
    kit.appendChild (created, nullptr);
    return created;
}

// A null sound empties the four properties but leaves the pad's index and lock.
void setPadSound (juce::ValueTree kit, int pad, const Sound* sound)
{
    auto tree = getPad (kit, pad);
    tree.setProperty ("id", sound != nullptr ? sound->id : juce::String(), nullptr);
    tree.setProperty ("category", sound != nullptr ? sound->category : juce::String(), nullptr);
    tree.setProperty ("file", sound != nullptr ? sound->file.getFullPathName() : juce::String(), nullptr);
    tree.setProperty ("pack", sound != nullptr ? sound->packFolder.getFullPathName() : juce::String(), nullptr);
}

// The result points into pack.sounds, so it must not be used after that list changes.
const Sound* findPadSound (const juce::ValueTree& kit, int pad, const Pack& pack)
{
    for (const auto child : kit)
    {
        if (indexOf (child) != pad)
            continue;

        // The file path is tried first and needs no pack check, so it also finds a borrowed sound
        // that the pack lists.
        if (const auto file = child.getProperty ("file").toString(); file.isNotEmpty())
            for (const auto& sound : pack.sounds)
                if (sound.file.getFullPathName() == file)
                    return &sound;

        // Ids are unique only within a pack: a pad that borrowed its sound from another pack
        // is found by its file alone, and shows empty once that pack is gone.
        const auto padPack = child.getProperty ("pack").toString();
        // A pad that names no pack counts as the pack's own, so its id may still be looked up.
        const auto isOwnPad = padPack.isEmpty() || samePath (padPack, pack.folder.getFullPathName());

        if (const auto id = child.getProperty ("id").toString(); id.isNotEmpty() && isOwnPad)
            for (const auto& sound : pack.sounds)
                if (sound.id == id && samePath (sound.packFolder, pack.folder))
                    return &sound;
    }

    return nullptr;
}

bool kitIsEmpty (const juce::ValueTree& kit)
{
    for (const auto child : kit)
        if (child.getProperty ("id").toString().isNotEmpty())
            return false;

    return true;
}

juce::StringArray starterCategories (int pad)
{
    juce::StringArray categories;

    if (juce::isPositiveAndBelow (pad, padCount))
        categories.addTokens (starterTable[pad], " ", "");

    return categories;
}

// Pad 0 is MIDI note 36, named C1 because middle C is given octave 3; pad 15 is note 51, D#2.
juce::String padNoteName (int pad, bool useSharps, bool includeOctave)
{
    return juce::MidiMessage::getMidiNoteName (36 + pad, useSharps, includeOctave, 3);
}

bool isHatCategory (const juce::String& category)
{
    return category.startsWith ("hat_");
}

int fxOrderIndex (const Sound& sound)
{
    const auto index = fxOrder().indexOf (sound.subkind);
    // An unlisted subkind gets 8, one past the last listed index, so it ranks behind all the
    // listed ones.
    return index < 0 ? fxOrder().size() : index;
}

juce::StringArray otherPadIds (const juce::ValueTree& kit, int pad)
{
    juce::StringArray ids;

    for (const auto child : kit)
        if (indexOf (child) != pad)
            if (const auto id = child.getProperty ("id").toString(); id.isNotEmpty())
                ids.add (id);

    return ids;
}

// Categories are tried in order, and a later one counts only when the earlier ones have no
// unreserved sound.
const Sound* findSoundForCategories (const Pack& pack, const juce::StringArray& categories,
                                     const juce::StringArray& reserved)
{
    for (const auto& category : categories)
    {
        const Sound* best = nullptr;

        for (const auto& sound : pack.sounds)
        {
            if (sound.category != category || reserved.contains (sound.id))
                continue;

            // Outside fx the first match in pack order wins; for fx the whole pack is searched for
            // the lowest order index, and a tie keeps the earlier sound.
            if (category != "fx")
                return &sound;

            if (best == nullptr || fxOrderIndex (sound) < fxOrderIndex (*best))
                best = &sound;
        }

        if (best != nullptr)
            return best;
    }

    return nullptr;
}

// A pad's stored category replaces the starter list, so a pad set to bass only gets another bass.
// When no sound is left besides its own and those of other pads, the pad keeps its sound and the
// result is false. The lock is not checked here; shuffleKit does that.
bool pickPadSound (juce::ValueTree kit, int pad, const Pack& pack, juce::Random& random)
{
    const auto tree = getPad (kit, pad);
    const auto current = tree.getProperty ("id").toString();
    const auto category = tree.getProperty ("category").toString();
    const auto categories = category.isNotEmpty() ? juce::StringArray (category) : starterCategories (pad);
    const auto others = otherPadIds (kit, pad);

    for (const auto& wanted : categories)
    {
        std::vector<const Sound*> candidates;

        for (const auto& sound : pack.sounds)
            if (sound.category == wanted && sound.id != current && ! others.contains (sound.id))
                candidates.push_back (&sound);

        if (! candidates.empty())
        {
            setPadSound (kit, pad, candidates[(size_t) random.nextInt ((int) candidates.size())]);
            return true;
        }
    }

    return false;
}

void shuffleKit (juce::ValueTree kit, const Pack& pack, juce::Random& random)
{
    // Each pick is written to the kit before the next pad is handled, so later pads avoid the ids
    // already chosen.
    for (int pad = 0; pad < padCount; ++pad)
        if (! isLocked (getPad (kit, pad)))
            pickPadSound (kit, pad, pack, random);
}

void resetKit (juce::ValueTree kit, const Pack& pack)
{
    juce::StringArray reserved;

    // Locked sounds are collected before any pad is filled; otherwise pad 0 could take the sound
    // of a locked pad further on.
    for (int pad = 0; pad < padCount; ++pad)
        if (const auto tree = getPad (kit, pad); isLocked (tree))
            reserved.add (tree.getProperty ("id").toString());

    for (int pad = 0; pad < padCount; ++pad)
    {
        if (isLocked (getPad (kit, pad)))
            continue;

        const auto* sound = findSoundForCategories (pack, starterCategories (pad), reserved);
        // A pad for which nothing is left is cleared: if pad 1 takes the only perc sound, pad 4,
        // which lists no other category, becomes empty.
        setPadSound (kit, pad, sound);

        if (sound != nullptr)
            reserved.add (sound->id);
    }
}
}

namespace vd
{
bool isKitSoundFile (const juce::File& file, const juce::File& kitPack, const juce::File& soundPack)
{
    if (file == juce::File() || ! isRegularFile (file))
        return false;

    // In a favourites kit a favourite file passes wherever it lies; other files still go through
    // the pack check.
    if (isFavouritesFolder (kitPack) && isFavourite (file))
        return true;

    // The sound's own pack takes precedence over the kit's, which is used only when none is given.
    // The chosen folder must hold a manifest.json and contain the file.
    const auto pack = soundPack != juce::File() ? soundPack : kitPack;
    return pack != juce::File() && isRegularFile (pack.getChildFile ("manifest.json")) && isInsidePack (file, pack);
}
}
