#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Settings.xml and Favourites.json live here. */
juce::File dataFolder();

/** engine.json and engine.log live here. */
juce::File supportFolder();

juce::File defaultPacksFolder();

/** Where new packs are written. */
juce::File packsFolder();

/** The folders whose packs are listed, the packs folder first. */
juce::StringArray allPackFolders();

void setPacksFolder (const juce::File& folder);
bool isCustomPacksFolder();
}
