#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Opens an https link with the desktop's handler (xdg-open), passing it as one argument,
    never through a shell. Anything but an https link does nothing and gives false. */
bool openLink (const juce::String& link);

/** Shows a folder, or the folder holding a file, with the desktop's file manager
    (xdg-open), never through a shell. A missing target does nothing and gives false. */
bool showInFileManager (const juce::File& target);
}
