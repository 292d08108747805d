#include "packs/PackPaths.h"

#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace vd
{
namespace
{
    bool isAbsoluteName (const juce::String& name)
    {
        const auto hasDriveLetter = name.length() >= 2 && juce::CharacterFunctions::isLetter (name[0]) && name[1] == ':';
        return name.startsWithChar ('/') || hasDriveLetter;
    }

    /** The name's parts with empty ones (doubled or trailing separators) left out, or nothing
        when the name may not be used inside a pack. */
    std::optional<juce::StringArray> safeParts (const juce::String& relativeName)
    {
        const auto name = relativeName.replaceCharacter ('\\', '/');

        if (name.isEmpty() || isAbsoluteName (name))
            return {};

        juce::StringArray parts;
        parts.addTokens (name, "/", {});
        parts.removeEmptyStrings (false);

        if (parts.isEmpty() || parts.contains (".") || parts.contains (".."))
            return {};

        return parts;
    }

    bool entryExists (const juce::String& path)
    {
        struct stat info;
        return ::lstat (path.toRawUTF8(), &info) == 0;
    }

    /** Resolves the deepest part of the path that exists; the parts below it do not exist and
        so cannot be links. A link that cannot be resolved (dangling, a loop) is refused. */
    bool resolvesInside (const juce::File& packFolder, const juce::StringArray& parts)
    {
        const auto realPack = resolvedPathOf (packFolder.getFullPathName());

        if (! realPack)
            return false;

        for (int depth = parts.size(); depth > 0; --depth)
        {
            juce::StringArray head (parts);
            head.removeRange (depth, parts.size());
            const auto path = packFolder.getFullPathName() + "/" + head.joinIntoString ("/");

            if (! entryExists (path))
                continue;

            const auto realPath = resolvedPathOf (path);
            const auto namesPackItself = depth == parts.size() && realPath == realPack;
            return realPath && (*realPath == *realPack || isPathBelow (*realPath, *realPack)) && ! namesPackItself;
        }

        return true;
    }
}

std::optional<juce::File> fileInsidePack (const juce::File& packFolder, const juce::String& relativeName)
{
    if (! isRootedPath (packFolder.getFullPathName()))
        return {};

    const auto parts = safeParts (relativeName);

    if (! parts || ! resolvesInside (packFolder, *parts))
        return {};

    return childOf (packFolder, parts->joinIntoString ("/"));
}

std::optional<juce::String> nameBelowPack (const juce::String& path, const juce::String& packFolder)
{
    if (! isPlainFullPath (path) || ! isPlainFullPath (packFolder) || ! isPathBelow (path, packFolder))
        return {};

    return path.substring (packFolder.trimCharactersAtEnd ("/").length() + 1);
}

bool isInsidePack (const juce::File& file, const juce::File& packFolder)
{
    const auto name = nameBelowPack (file.getFullPathName(), packFolder.getFullPathName());
    return name.has_value() && fileInsidePack (packFolder, *name).has_value();
}
}
