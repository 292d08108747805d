#pragma once

#include "packs/Pack.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace vd
{
/** A favourite: the full path of a sound file and of the pack folder it lies in. */
using FavouriteEntry = std::pair<juce::String, juce::String>;

/** The most favourites a Favourites.json is read with, and the most that can be added. */
constexpr int maxFavourites = 10000;

/** The data folder's Favourites.json. */
juce::File favouritesFile();

/** The folder identity of the Favourites pseudo-pack; never created on disk. */
juce::File favouritesFolder();

bool isFavouritesFolder (const juce::File& folder);

/** The process's favourites in the order they were added, re-read first when
    Favourites.json was changed since it was last read or written. */
const juce::Array<FavouriteEntry>& favourites();

/** Writes the favourites to Favourites.json through a temporary file. An unreadable file
    found there is first kept beside it as "Favourites.json.broken". */
void saveFavourites();

/** A sound file and the pack folder it lies in. */
using SoundInPack = std::pair<juce::File, juce::File>;

/** Adds (each file that lies in its pack folder) or removes favourites as one change, saved
    once. Adding stops at maxFavourites: then the result fails with a message saying so. */
juce::Result setFavourites (const std::vector<SoundInPack>& sounds, bool on);

/** setFavourites for one sound. */
juce::Result setFavourite (const juce::File& file, const juce::File& pack, bool on);

bool isFavourite (const juce::File& file);
int favouriteCount();
juce::Array<FavouriteEntry> favouritesCopy();

/** Re-points the favourites of a pack whose folder was given a new name, and saves. */
void moveFavourites (const juce::File& oldFolder, const juce::File& newFolder);

/** The Favourites pseudo-pack: the favoured sounds, read from their packs. */
std::unique_ptr<Pack> favouritesPack();
}
