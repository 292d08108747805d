#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Opens an https link with the desktop's handler (xdg-open), passing it as one argument,
    never through a shell. Anything but an https link does nothing and gives false. */
bool openLink (const juce::String& link);

/** Shows a file or folder selected in its folder: the file manager's ShowItems call over
    D-Bus (dbus-send), and when no file manager answers it, xdg-open on the folder itself or
    on the file's folder. Every program gets its arguments as a list, never through a shell.
    Returns at once; a missing target does nothing and gives false. */
bool showInFileManager (const juce::File& target);
}
