/*
 * Finds Live's User Library through the newest Library.cfg, or else in its usual place under
 * Documents and then Music. Each step answers with an empty File when it finds nothing, which
 * sends the search on. Only the newest configuration is tried: if it leads to no existing folder,
 * older ones are not read.
 */
#include "packs/LiveUserLibrary.h"
#include "packs/SafeXml.h"
#include "platform/UserFolders.h"

#include "platform/FileSystem.h"

namespace vd
{
namespace
{
    constexpr juce::int64 libraryConfigLimit = 4194304 - 1;

    /** The most recently written Library.cfg of the installed Live versions; of equal times,
        the first in name order. */
    juce::File newestLibraryConfig (const juce::File& applicationData)
    {
        auto versions = applicationData.getChildFile ("Ableton").findChildFiles (juce::File::findDirectories, false, "Live *");
        // Sorting makes the choice between equal times the same on every run, since the comparison
        // below keeps the first.
        versions.sort();

        juce::File newest;
        juce::int64 newestTime = 0;

        for (const auto& version : versions)
        {
            const auto config = version.getChildFile ("Preferences/Library.cfg");

            if (! isRegularFile (config) || config.getSize() > libraryConfigLimit)
                continue;

            const auto time = config.getLastModificationTime().toMilliseconds();

            // The first test lets the first usable file in even if its time is 0.
            if (newest == juce::File() || time > newestTime)
            {
                newest = config;
                newestTime = time;
            }
        }

        return newest;
    }

    /** A project name that names one folder directly inside the project path. */
    bool isPlainFolderName (const juce::String& name)
    {
        // getChildFile would follow ".." or an absolute name out of the project path. The test is
        // broad: "My..Library" is refused too.
        return name.isNotEmpty()
            && ! name.contains ("..")
            && ! name.containsAnyOf ("/\\")
            && ! juce::File::isAbsolutePath (name);
    }

    // Accepts a null parent, so that lookups can be nested without a check between them. The first
    // child whose tag matches, in either letter case, is taken.
    const juce::XmlElement* childNamed (const juce::XmlElement* parent, const juce::String& name)
    {
        if (parent != nullptr)
            for (const auto* child : parent->getChildIterator())
                if (child->getTagName().equalsIgnoreCase (name))
                    return child;

        return nullptr;
    }

    juce::File libraryFromConfig (const juce::File& config)
    {
        const auto bytes = readRegularFile (config, libraryConfigLimit);

        if (! bytes.has_value())
            return {};

        const auto root = parseXmlSafely (static_cast<const char*> (bytes->getData()), bytes->getSize(), (size_t) libraryConfigLimit);

        if (root == nullptr)
            return {};

        const auto* project = childNamed (childNamed (root.get(), "UserLibrary"), "LibraryProject");

        if (project == nullptr)
            return {};

        const auto* pathElement = childNamed (project, "ProjectPath");
        const auto* nameElement = childNamed (project, "ProjectName");
        const auto path = pathElement != nullptr ? pathElement->getStringAttribute ("Value") : juce::String();
        // The default name stands in for a missing element or a missing attribute. An attribute
        // that is present but empty is refused below, as is a missing path.
        const auto name = nameElement != nullptr ? nameElement->getStringAttribute ("Value", "User Library") : juce::String ("User Library");

        if (! juce::File::isAbsolutePath (path) || ! isPlainFolderName (name))
            return {};

        const auto library = juce::File (path).getChildFile (name);
        return library.isDirectory() ? library : juce::File();
    }
}

juce::File findLiveUserLibrary()
{
    return findLiveUserLibrary (vd::applicationDataFolder(),
                                juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                juce::File::getSpecialLocation (juce::File::userMusicDirectory));
}

juce::File findLiveUserLibrary (const juce::File& applicationData, const juce::File& documents, const juce::File& music)
{
    if (const auto config = newestLibraryConfig (applicationData); config != juce::File())
        if (const auto library = libraryFromConfig (config); library != juce::File())
            return library;

    for (const auto& base : { documents, music })
    {
        const auto library = base.getChildFile ("Ableton/User Library");

        // An empty base is ruled out, so that no folder is looked up without a known parent.
        if (base != juce::File() && library.isDirectory())
            return library;
    }

    return {};
}
}
