#pragma once

#include "platform/FileSystem.h"

#include <juce_core/juce_core.h>

namespace vd
{
/** An environment variable's value; empty when it is unset. */
juce::String environmentValue (const char* name);

/** The user's home folder: $HOME when it is set (and then only when it is an absolute path),
    else the home folder of the user's account. Empty when there is none. */
juce::File homeFolder();

/** The path with a leading home folder written as "~"; the home folder itself is "~". */
juce::String homeShortened (const juce::File& file);

/** An XDG base folder: xdgValue when it is an absolute path (relative values are ignored, as
    the XDG rules ask), else home's child defaultChild; empty when there is no home folder. */
juce::File xdgFolder (const juce::String& xdgValue, const juce::File& home, const char* defaultChild);

/** The application-data folder: $XDG_CONFIG_HOME, else ~/.config; empty without a home folder. */
juce::File applicationDataFolder();

/** The program's cache folder: $VENDARO_CACHE_DIR, else $XDG_CACHE_HOME (or ~/.cache) with
    Marrowick/Vendaro/Cache; empty without a home folder. */
juce::File cacheFolder();

/** The user's Music folder (from ~/.config/user-dirs.dirs, else ~/Music); empty without a home folder. */
juce::File musicFolder();

/** The Music folder's own name as the desktop gives it (in user-dirs.dirs, e.g. "Música"),
    for texts that point the user to it; "Music" without a home folder. */
juce::String musicFolderName();

/** The user's Desktop (from ~/.config/user-dirs.dirs, else ~/Desktop) when it exists as a
    folder, else an empty File: where the export choosers start. */
juce::File desktopFolder();
}
