#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd
{
/** The item ids of the settings menu. */
namespace menuIds
{
enum
{
    webSite = 3,
    version = 4,
    checkNow = 5,
    autoCheck = 6,
    showPacks = 10,
    showEngineLog = 11,
    about = 12,
    choosePacksFolder = 13,
    defaultPacksFolder = 14,
    firstLanguage = 50,
    packsFolderLine = -2
};
}

/** The settings menu as it stands now: the update choices, the packs folder, the engine's
    log, the language, About, the maker's web site and the version. */
juce::PopupMenu buildSettingsMenu();
}
