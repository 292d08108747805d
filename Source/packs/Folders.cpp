/*
 * Works out where data, support files and packs live: an environment variable wins, then come the
 * saved settings or the system's folders. dataFolder is fixed at first use; the others are worked
 * out at each call, so a new setting counts at once. setPacksFolder writes the two settings that
 * packsFolder and allPackFolders read.
 */
#include "packs/Folders.h"

#include "packs/Settings.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace vd
{
namespace
{
    // An override is used as it stands; a relative one is taken from the working folder.
    juce::File folderFromOverride (const juce::String& value)
    {
        // getChildFile returns an absolute path unchanged, so one call serves both kinds.
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);
    }

    juce::File overrideOr (const char* variable, const juce::File& fallback)
    {
        const auto value = environmentValue (variable);
        return value.isNotEmpty() ? folderFromOverride (value) : fallback;
    }

    bool listHolds (const juce::StringArray& folders, const juce::File& folder)
    {
        for (const auto& path : folders)
            if (samePath (juce::File (path), folder))
                return true;

        return false;
    }

    void addOnce (juce::StringArray& folders, const juce::File& folder)
    {
        if (folder != juce::File() && ! listHolds (folders, folder))
            folders.add (folder.getFullPathName());
    }

    juce::StringArray earlierPackFolderLines()
    {
        juce::StringArray lines;
        lines.addLines (readSetting ("earlierPackFolders", {}));
        return lines;
    }

    bool isExistingAbsoluteFolder (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
    }
}

juce::File dataFolderFor (const juce::String& overrideValue, const juce::File& applicationData)
{
    return overrideValue.isNotEmpty() ? folderFromOverride (overrideValue)
                                      : childOf (applicationData, "Marrowick/Vendaro");
}

juce::File dataFolder()
{
    static const auto folder = dataFolderFor (environmentValue ("VENDARO_DATA_DIR"), applicationDataFolder());
    return folder;
}

juce::File supportFolder()
{
    return overrideOr ("VENDARO_SUPPORT_DIR", childOf (applicationDataFolder(), "Vendaro"));
}

juce::File defaultPacksFolder()
{
    return childOf (musicFolder(), "Vendaro");
}

juce::File packsFolder()
{
    if (const auto value = environmentValue ("VENDARO_PACKS_DIR"); value.isNotEmpty())
        return folderFromOverride (value);

    const auto chosen = readSetting ("packsFolder", {});
    return juce::File::isAbsolutePath (chosen) ? juce::File (chosen) : defaultPacksFolder();
}

juce::StringArray allPackFolders()
{
    juce::StringArray folders;
    addOnce (folders, packsFolder());

    if (environmentValue ("VENDARO_PACKS_DIR").isNotEmpty())
        return folders;

    // A folder that is missing now is only skipped, not forgotten: its line stays in the setting,
    // and it is listed again once it is back.
    for (const auto& line : earlierPackFolderLines())
        if (isExistingAbsoluteFolder (line))
            addOnce (folders, juce::File (line));

    if (const auto fallback = defaultPacksFolder(); fallback.isDirectory())
        addOnce (folders, fallback);

    return folders;
}

void setPacksFolder (const juce::File& folder)
{
    const auto current = packsFolder();
    const auto target = folder.getFullPathName().isNotEmpty() ? folder : defaultPacksFolder();

    // Going on would enter the current folder among its own earlier ones.
    if (samePath (target, current))
        return;

    auto earlier = earlierPackFolderLines();

    // Counts down because remove shifts the later items. Changing from A to B leaves A as earlier;
    // changing back removes A and adds B.
    for (int i = earlier.size(); --i >= 0;)
        if (earlier[i] == target.getFullPathName())
            earlier.remove (i);

    if (! earlier.contains (current.getFullPathName()))
        earlier.add (current.getFullPathName());

    for (int i = earlier.size(); --i >= 0;)
        if (earlier[i].trim().isEmpty())
            earlier.remove (i);

    // The default is stored as an empty text, so packsFolder works it out anew each time instead
    // of holding to a fixed path.
    const auto chosen = samePath (target, defaultPacksFolder()) ? juce::String() : target.getFullPathName();
    writeSettings ({ { "packsFolder", chosen }, { "earlierPackFolders", earlier.joinIntoString ("\n") } });
}

bool isCustomPacksFolder()
{
    // The setting is tested as well, so that a folder given only by VENDARO_PACKS_DIR does not
    // count as the user's choice.
    return juce::File::isAbsolutePath (readSetting ("packsFolder", {}))
           && ! samePath (packsFolder(), defaultPacksFolder());
}
}
