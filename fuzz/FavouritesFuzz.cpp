// Favourites.json: at most the most favourites, each file inside the pack folder it names.
#include "FuzzHelpers.h"
#include "packs/Favourites.h"
#include "packs/PackPaths.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Seen missing first, so that the file written next is read anew.
    vd::favouritesFile().deleteFile();
    vd::favourites();
    vdfuzz::writeInput (vd::favouritesFile(), data, size);

    const auto& entries = vd::favourites();
    vdfuzz::require (entries.size() <= vd::maxFavourites, "at most the most favourites");

    // A pack folder that is there is checked through its links too; an absent one by the
    // text of the two paths.
    for (const auto& [file, pack] : entries)
        vdfuzz::require (juce::File (pack).isDirectory() ? vd::isInsidePack (juce::File (file), juce::File (pack))
                                                         : vd::nameBelowPack (file, pack).has_value(),
                         "a favourite inside its pack folder");

    return 0;
}
