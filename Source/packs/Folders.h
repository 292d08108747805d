#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Settings.xml and Favourites.json live here: VENDARO_DATA_DIR, else
    <application data>/Marrowick/Vendaro. Worked out once, at first use. Empty when the
    system has no home folder and no override is set. */
juce::File dataFolder();

/** The data folder's rule on explicit inputs: overrideValue when it is non-empty, else
    applicationData's child "Marrowick/Vendaro"; empty when applicationData is empty. */
juce::File dataFolderFor (const juce::String& overrideValue, const juce::File& applicationData);

/** engine.json and engine.log live here: VENDARO_SUPPORT_DIR, else <application data>/Vendaro. */
juce::File supportFolder();

/** <Music>/Vendaro. */
juce::File defaultPacksFolder();

/** Where new packs are written: VENDARO_PACKS_DIR, else the setting packsFolder when it is
    an absolute path, else the default packs folder. Never checked or created here. */
juce::File packsFolder();

/** The folders whose packs are listed: the packs folder first, then (unless VENDARO_PACKS_DIR
    is set) the earlier packs folders and the default packs folder that still exist. */
juce::StringArray allPackFolders();

/** Makes folder the packs folder (an empty File means the default one); the folder it
    replaces joins the earlier packs folders. */
void setPacksFolder (const juce::File& folder);

/** Whether the user chose a packs folder other than the default one. */
bool isCustomPacksFolder();
}
