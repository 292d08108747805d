/*
 * Works out the user's folders from environment variables, the account database and JUCE's special
 * locations. The home folder is the base of the defaults, and an empty File stands for "none" and
 * is passed along rather than replaced by a guess. The variables are read anew on each call, as
 * nothing is cached.
 */
#include "platform/UserFolders.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vd
{
namespace
{
    juce::File absoluteFolder (const juce::String& path)
    {
        return path.startsWithChar ('/') ? juce::File (path) : juce::File();
    }

    juce::String accountHomePath()
    {
        // sysconf gives -1 when the system names no limit, so 16384 bytes are used then.
        const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer ((size_t) (suggested > 0 ? suggested : 16384));
        struct passwd entry {};
        struct passwd* found = nullptr;

        // An unknown user is not an error to getpwuid_r: it returns 0 and leaves found null.
        if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
            || found->pw_dir == nullptr)
            return {};

        // pw_dir points into the local buffer, so the text has to be copied before returning.
        return juce::String::fromUTF8 (found->pw_dir);
    }
}

juce::String environmentValue (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

juce::File homeFolder()
{
    // A HOME that is set but relative or blank gives an empty File; the account's folder is not
    // consulted.
    if (const auto* home = std::getenv ("HOME"))
        return absoluteFolder (juce::String::fromUTF8 (home));

    return absoluteFolder (accountHomePath());
}

juce::String homeShortened (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto home = homeFolder().getFullPathName();

    // With "/" as home, the root itself would be shortened to "~", so paths stay whole.
    if (home.isEmpty() || home == juce::File::getSeparatorString())
        return path;

    if (path == home)
        return "~";

    // The substring keeps the separator: with home /home/me, /home/me/Loops becomes "~/Loops".
    return isPathBelow (path, home) ? "~" + path.substring (home.length()) : path;
}

juce::File xdgFolder (const juce::String& xdgValue, const juce::File& home, const char* defaultChild)
{
    if (xdgValue.startsWithChar ('/'))
        return juce::File (xdgValue);

    return childOf (home, defaultChild);
}

juce::File applicationDataFolder()
{
    return xdgFolder (environmentValue ("XDG_CONFIG_HOME"), homeFolder(), ".config");
}

juce::File cacheFolder()
{
    // This value is the cache folder itself; no program subfolder is added to it.
    if (const auto own = environmentValue ("VENDARO_CACHE_DIR"); own.isNotEmpty())
        return juce::File (own);

    return childOf (xdgFolder (environmentValue ("XDG_CACHE_HOME"), homeFolder(), ".cache"), "Marrowick/Vendaro/Cache");
}

juce::File musicFolder()
{
    // JUCE resolves "~" the same way as homeFolder does when $HOME is an absolute path or unset.
    if (homeFolder() == juce::File())
        return {};

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::String musicFolderName()
{
    const auto music = musicFolder();
    return music == juce::File() ? juce::String ("Music") : music.getFileName();
}

juce::File desktopFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // JUCE can name a Desktop that is not there, hence the check on disk.
    return desktop.isDirectory() ? desktop : juce::File();
}
}
