#include "packs/Settings.h"
#include "packs/Folders.h"

namespace vd
{
juce::File settingsFile()
{
    return dataFolder().getChildFile ("Settings.xml");
}

juce::String readSetting (const juce::String& key, const juce::String& defaultValue)
{
    const auto root = juce::XmlDocument::parse (settingsFile());
    return root != nullptr && root->hasTagName ("VENDARO_SETTINGS") ? root->getStringAttribute (key, defaultValue)
                                                                   : defaultValue;
}

void writeSettings (const std::vector<std::pair<juce::String, juce::String>>& values)
{
    auto root = juce::XmlDocument::parse (settingsFile());

    if (root == nullptr || ! root->hasTagName ("VENDARO_SETTINGS"))
        root = std::make_unique<juce::XmlElement> ("VENDARO_SETTINGS");

    for (const auto& [key, value] : values)
        root->setAttribute (key, value);

    settingsFile().getParentDirectory().createDirectory();
    root->writeTo (settingsFile());
}
}
