/*
 * Turns an export choice into files and a status line: trayItems offers the choices, write carries
 * one out and statusText words its result. The card ids are the Choice values that write compares
 * with Job::choice. Failures travel as text in Result::error, so nothing but the Result has to
 * come back from the export thread.
 */
#include "pages/BrowserExport.h"

#include "Language.h"
#include "platform/UserFolders.h"

namespace vd::browseExport
{
std::vector<TrayItem> trayItems (int selectedCount)
{
    const auto picked = selectedCount == 1 ? tr ("Only the 1 sound you picked")
                      : selectedCount > 1  ? tr ("Only the %1 sounds you picked", { juce::String (selectedCount) })
                                           : tr ("Pick sounds in the list first");

    return { { packAsFolder, 9, tr ("Pack as a folder"), tr ("The WAVs in their category folders"), juce::Colour (0xffff9e33), true },
             { packAsZip, 3, tr ("Pack as a .zip"), tr ("One file to send, share or keep"), juce::Colour (0xff4ddbcc), true },
             { selectedSounds, 0, tr ("Selected sounds"), picked, juce::Colour (0xffff7ad9), selectedCount > 0 } };
}

ExportList selectedSoundsList (const std::vector<const Sound*>& sounds)
{
    ExportList list;
    list.reserve (sounds.size());

    for (const auto* sound : sounds)
        list.push_back ({ sound->file.getFullPathName(), sound->file.getFileName(), sound->packFolder });

    // Sounds from different folders can share a file name, and side by side in one folder they
    // would collide.
    makeNamesUnique (list);
    return list;
}

Result write (const Job& job)
{
    Result result;
    result.count = (int) job.list.size();

    // A pack folder and a selection take the same path; only the list in the job differs.
    const auto written = job.choice == packAsZip ? zipSounds (job.list, job.packName, job.destination, result.written)
                                                 : copySoundsToFolder (job.list, job.packName, job.destination, result.written);
    result.error = written.getErrorMessage();
    return result;
}

juce::String statusText (const Result& result)
{
    // Checked first: write sets count from the list before it copies, so a failed export has a
    // count as well.
    if (result.error.isNotEmpty())
        return result.error;

    const auto where = homeShortened (juce::File (result.written));

    if (result.count == 1)
        return tr ("Exported 1 sound to %1", { where });

    return tr ("Exported %1 sounds to %2", { juce::String (result.count), where });
}
}
