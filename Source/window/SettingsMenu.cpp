/*
 * Builds the settings menu afresh at each call, so its ticks and greyed items follow the stored
 * settings, the packs folder and the language of that moment. Choosing an item does nothing here:
 * the id goes back to VendaroEditor::handleMenuResult, which acts on it.
 */
#include "window/SettingsMenu.h"

#include "Language.h"
#include "packs/Folders.h"
#include "packs/Settings.h"
#include "platform/UserFolders.h"
#include "window/UpdateRelease.h"

namespace vd
{
namespace
{
juce::PopupMenu languageMenu()
{
    juce::PopupMenu menu;
    const auto& names = languageNames();

    // The id is firstLanguage plus the index, so index 2 gets 52, and the editor subtracts
    // firstLanguage to get the index back. Ids from 50 upwards must stay free for this list.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (menuIds::firstLanguage + i, names[i], true, i == currentLanguage());

    return menu;
}

juce::String languageMenuTitle()
{
    const auto title = tr ("Language");
    // Beyond index 0 the untranslated word follows in brackets, so the entry can be found by
    // someone who can't read the current language.
    return currentLanguage() == 0 ? title : title + " (Language)";
}
}

juce::PopupMenu buildSettingsMenu()
{
    juce::PopupMenu menu;

    menu.addSectionHeader (tr ("UPDATES"));
    menu.addItem (menuIds::checkNow, tr ("Check for updates now"));
    // A setting that was never stored reads as "1", so the item starts ticked.
    menu.addItem (menuIds::autoCheck, tr ("Check for updates automatically"), true,
                  readSetting ("autoUpdateCheck", "1") != "0");

    menu.addSectionHeader (tr ("PACKS FOLDER"));
    menu.addItem (menuIds::packsFolderLine, tr ("New packs go to %1", { homeShortened (packsFolder()) }), false);
    menu.addItem (menuIds::choosePacksFolder, tr ("Choose a folder for new packs..."));
    menu.addItem (menuIds::defaultPacksFolder, tr ("Back to the default (%1 > Vendaro)", { musicFolderName() }),
                  isCustomPacksFolder());
    menu.addItem (menuIds::showPacks, tr ("Show my packs"));
    menu.addSeparator();

    menu.addItem (menuIds::showEngineLog, tr ("Show the engine's log"));
    menu.addSubMenu (languageMenuTitle(), languageMenu());
    menu.addSeparator();

    menu.addItem (menuIds::about, tr ("About Vendaro and credits..."));
    menu.addItem (menuIds::webSite, updates::siteHost);
    menu.addItem (menuIds::version, tr ("Vendaro %1 by Marrowick", { updates::programVersion() }), false);
    return menu;
}
}
