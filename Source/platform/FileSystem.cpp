#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace vd
{
namespace
{
juce::String realPath (const juce::File& file)
{
    if (file == juce::File())
        return {};

    char resolved[PATH_MAX];

    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}
}

juce::File resolveInsideFolder (const juce::File& item, const juce::File& folder)
{
    const auto resolvedItem = realPath (item);
    auto resolvedFolder = realPath (folder);

    if (resolvedItem.isEmpty() || resolvedFolder.isEmpty())
        return {};

    if (! resolvedFolder.endsWithChar ('/'))
        resolvedFolder << '/';

    if (! resolvedItem.startsWith (resolvedFolder) || resolvedItem.length() == resolvedFolder.length())
        return {};

    return juce::File (resolvedItem);
}

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool renameNoReplace (const juce::File& source, const juce::File& destination)
{
    const auto* from = source.getFullPathName().toRawUTF8();
    const auto* to = destination.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // The file system cannot refuse to replace by itself: check first.
    struct stat info;
    return ::lstat (to, &info) != 0 && errno == ENOENT && std::rename (from, to) == 0;
}

bool renameReplacing (const juce::File& source, const juce::File& destination)
{
    return std::rename (source.getFullPathName().toRawUTF8(),
                        destination.getFullPathName().toRawUTF8()) == 0;
}
}
