/*
 * Stores settings as attributes of one XML root element. readSetting answers from a tree cached
 * for the process and guarded by a lock, while writeSettings edits a fresh parse of the file and
 * then invalidates that cache. Both load through parseSettings, so a wrong root tag counts as
 * unusable just like malformed XML.
 */
#include "packs/Settings.h"

#include "packs/Folders.h"
#include "packs/SafeXml.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace vd
{
namespace
{
    constexpr const char* rootTag = "VENDARO_SETTINGS";

    // Far above any real settings file; a bigger one is treated as unusable.
    constexpr juce::int64 maxSettingsBytes = 1 << 20;

    // The lock guards the other fields. A valid cache may hold a null root: a missing or unusable
    // file is remembered too, and not parsed again on each read.
    struct SettingsCache
    {
        juce::CriticalSection lock;
        std::unique_ptr<juce::XmlElement> root;
        FileStamp stamp;
        bool valid = false;
    };

    SettingsCache& cache()
    {
        static SettingsCache settings;
        return settings;
    }

    // The file's settings element; null when the file is missing or unusable.
    std::unique_ptr<juce::XmlElement> parseSettings (const juce::File& file)
    {
        const auto text = readTextFile (file, maxSettingsBytes);

        if (! text.has_value())
            return {};

        auto root = parseXmlSafely (*text, (size_t) maxSettingsBytes);
        return root != nullptr && root->hasTagName (rootTag) ? std::move (root) : nullptr;
    }

    bool moveAside (const juce::File& file)
    {
        return renameReplacing (file, brokenSettingsFile());
    }
}

juce::File settingsFile()
{
    return childOf (dataFolder(), "Settings.xml");
}

juce::File brokenSettingsFile()
{
    return childOf (dataFolder(), "Settings.xml.broken");
}

juce::String readSetting (const juce::String& key, const juce::String& defaultValue)
{
    auto& settings = cache();
    const juce::ScopedLock sl (settings.lock);
    const auto file = settingsFile();
    // Taken before parsing, so a change made meanwhile leaves an older stamp behind and the next
    // read parses again.
    const auto stamp = fileStamp (file);

    if (! settings.valid || stamp != settings.stamp)
    {
        settings.root = parseSettings (file);
        settings.stamp = stamp;
        settings.valid = true;
    }

    return settings.root != nullptr ? settings.root->getStringAttribute (key, defaultValue) : defaultValue;
}

void writeSettings (const std::vector<std::pair<juce::String, juce::String>>& values)
{
    const auto file = settingsFile();

    if (file == juce::File())
        return;

    // Read from disk and not from the cache, so that keys another process has written are kept.
    auto root = parseSettings (file);

    if (root == nullptr)
    {
        // When the unusable file cannot be moved, nothing is written and it stays where it is.
        if (fileStamp (file).exists && ! moveAside (file))
            return;

        root = std::make_unique<juce::XmlElement> (rootTag);
    }

    for (const auto& [key, value] : values)
        if (juce::XmlElement::isValidXmlName (key))
            root->setAttribute (key, value);

    file.getParentDirectory().createDirectory();
    root->writeTo (file);

    const juce::ScopedLock sl (cache().lock);
    cache().valid = false;
}
}
