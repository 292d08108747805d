#include "packs/Folders.h"

namespace vd
{
namespace
{
    juce::String environment (const char* name)
    {
        return juce::SystemStats::getEnvironmentVariable (name, {});
    }

    juce::File configFolder()
    {
        const auto xdg = environment ("XDG_CONFIG_HOME");
        return juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    }

    juce::File folderFromEnvironment (const char* name, const juce::File& fallback)
    {
        const auto value = environment (name);
        return value.isNotEmpty() ? juce::File (value) : fallback;
    }
}

juce::File dataFolder()
{
    static const auto folder = folderFromEnvironment ("VENDARO_DATA_DIR", configFolder().getChildFile ("Marrowick/Vendaro"));
    return folder;
}

juce::File supportFolder()
{
    return folderFromEnvironment ("VENDARO_SUPPORT_DIR", configFolder().getChildFile ("Vendaro"));
}

juce::File defaultPacksFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Vendaro");
}

juce::File packsFolder()
{
    return folderFromEnvironment ("VENDARO_PACKS_DIR", defaultPacksFolder());
}

juce::StringArray allPackFolders()
{
    return { packsFolder().getFullPathName() };
}

void setPacksFolder (const juce::File&) {}

bool isCustomPacksFolder()
{
    return false;
}
}
