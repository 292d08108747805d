#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vd::platform
{
/** A face that fontconfig lists: its font file, its index in the file and its style names. */
struct InstalledFace
{
    juce::String file;
    int index = 0;
    juce::StringArray styles;
};

/** The faces that fontconfig lists for a family, faces of font collections (.ttc) included,
    ordered by file and index. */
std::vector<InstalledFace> facesOfFamily (const juce::String& family);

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
