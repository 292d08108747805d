#pragma once

#include "packs/Pack.h"
#include "packs/PackFileOperations.h"
#include "widgets/TrayOverlay.h"

#include <vector>

/** What the BROWSE page's EXPORT writes, apart from the page: the tray's cards, the list of
    the selected sounds, the work of the export thread and the status text of its result. */
namespace vd::browseExport
{
/** The tray card ids, which are the export choices. */
enum Choice
{
    packAsFolder = 1,
    packAsZip = 2,
    selectedSounds = 3
};

/** What the export thread gets, all by value. */
struct Job
{
    ExportList list;
    juce::String packName;
    int choice = packAsFolder;
    juce::File destination;
};

/** What comes back to the page: the error (empty on success), the new folder or archive,
    and the number of sounds exported. */
struct Result
{
    juce::String error;
    juce::String written;
    int count = 0;
};

/** The three cards for a pack with the given number of selected sounds. */
std::vector<TrayItem> trayItems (int selectedCount);

/** The selected sounds side by side in one folder: each named by its file name, the names
    made unique in list order. */
ExportList selectedSoundsList (const std::vector<const Sound*>& sounds);

/** Writes the folder or the archive; safe on any thread. */
Result write (const Job& job);

/** The status line for a result: where the sounds went, the home folder written "~", or the
    error as the pack store gave it. */
juce::String statusText (const Result& result);
}
