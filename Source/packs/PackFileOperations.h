#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vd
{
/** One sound to export. */
struct ExportItem
{
    juce::String file;       // full path of the sound's file
    juce::String name;       // its path inside the pack, "/" as separator
    juce::File packFolder;   // the pack it belongs to: the file is exported only when it lies inside
};

/** The sounds of one export; their names are unique, compared ignoring case. */
using ExportList = std::vector<ExportItem>;

struct Pack;

/** The export list of all the pack's sounds, with their paths inside their packs. */
ExportList exportList (const Pack& pack);

/** Makes the names unique ignoring case, so that an export unpacks the same on every
    file system: a later "kick.wav" becomes "kick 2.wav", then "kick 3.wav". */
void makeNamesUnique (ExportList& list);

/** Copies the sounds into a new folder named after the pack inside parent (never one
    that exists); folder receives its full path. */
juce::Result copySoundsToFolder (const ExportList& list, const juce::String& name,
                                 const juce::File& parent, juce::String& folder);

/** Writes the sounds, stored without compression, into an archive: target itself when its
    name ends in ".zip" (an archive already there is replaced only by a complete new one),
    else target's name with ".zip" appended, numbered " 2", " 3" ... when that is taken. */
juce::Result zipSounds (const ExportList& list, const juce::String& name,
                        const juce::File& target, juce::String& archivePath);

/** Moves a pack folder to the Trash, from where the user can restore it. */
juce::Result moveToTrash (const juce::File& packFolder);

/** The typed name of a pack as the name of its folder, kept as typed but for what cannot
    stand in one: "/" and "\\" become "-", control characters spaces, leading dots go, and the
    result is trimmed and cut to 128 characters (at most 255 bytes). Empty when nothing is
    left ("", "." and ".." among them). */
juce::String packFolderName (const juce::String& name);

/** The pack's name as the name of an export's folder or archive root: a legal file name on
    every system; "Pack" when no usable character is left. */
juce::String exportFolderName (const juce::String& packName);

/** Gives a pack a new name: its folder moves, and the manifest's "name" follows. */
juce::Result renamePack (const juce::File& packFolder, const juce::String& newName, juce::File& newFolder);
}
