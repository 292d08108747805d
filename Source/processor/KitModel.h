#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include "packs/Pack.h"

namespace vd
{
/** The first child of kit whose index is pad; a new "Pad" child with that index when there is none. */
juce::ValueTree getPad (juce::ValueTree kit, int pad);

/** Puts the sound on the pad (id, category, file and pack); a null sound clears the pad.
    The pad's lock is left as it is. */
void setPadSound (juce::ValueTree kit, int pad, const Sound* sound);

/** The pack's sound that the pad refers to, by its file first and then, for a pad of this
    pack itself (not one borrowed from another pack), by its id; null when none. */
const Sound* findPadSound (const juce::ValueTree& kit, int pad, const Pack& pack);

/** Whether the kit is invalid or none of its pads holds a sound. */
bool kitIsEmpty (const juce::ValueTree& kit);

/** The categories the starter kit wants on pad 0..15, in the order they are tried. */
juce::StringArray starterCategories (int pad);

/** The name of the pad's key (pad 0 is key 36, C1). */
juce::String padNoteName (int pad, bool useSharps, bool includeOctave);

/** Whether the category is one of the hats, which choke each other. */
bool isHatCategory (const juce::String& category);

/** The sound's place among the effect kinds the starter kit prefers; 8 for any other kind. */
int fxOrderIndex (const Sound& sound);

/** The ids of the sounds on every pad but this one, in child order, empty ones left out. */
juce::StringArray otherPadIds (const juce::ValueTree& kit, int pad);

/** The first sound of the first category that has one whose id is not reserved; for "fx"
    the preferred effect kind wins. Null when no category has one. */
const Sound* findSoundForCategories (const Pack& pack, const juce::StringArray& categories,
                                     const juce::StringArray& reserved);

/** Gives the pad another sound of its category (of the starter categories when it is empty),
    one that no other pad holds; false, the pad unchanged, when there is none. */
bool pickPadSound (juce::ValueTree kit, int pad, const Pack& pack, juce::Random& random);

/** Picks another sound for every pad that is not locked, one pad after the other. */
void shuffleKit (juce::ValueTree kit, const Pack& pack, juce::Random& random);

/** Fills every pad that is not locked from the starter table, never using one sound twice. */
void resetKit (juce::ValueTree kit, const Pack& pack);
}

namespace vd
{
/** Whether a pad may play the file a stored kit names: a regular file inside the pad's own
    pack (soundPack, else the kit's pack; a folder that holds a manifest), or, in the
    Favourites kit, one of the favourites. A host project is outside data: any other path
    leaves the pad empty, as a missing file does. */
bool isKitSoundFile (const juce::File& file, const juce::File& kitPack, const juce::File& soundPack);
}
