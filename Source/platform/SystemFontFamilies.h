#pragma once

#include <juce_core/juce_core.h>

namespace vd::platform
{
/** The font files that fontconfig lists for a family, font collections (.ttc) included. */
juce::StringArray fontFilesOfFamily (const juce::String& family);

/** The folder of the cache where font files are linked for JUCE to scan. */
juce::File fontLinkFolder();

/** Makes installed families visible to JUCE. JUCE scans only .ttf and .otf files, so the files
    fontconfig lists for each family are linked under an .otf name into the font link folder,
    which JUCE then scans. Families that are not installed are skipped. Runs once per process;
    later calls do nothing. Message thread. */
void makeFontFamiliesVisible (const juce::StringArray& families);
}
