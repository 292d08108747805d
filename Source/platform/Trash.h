#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Moves a file or folder into the freedesktop Trash with its .trashinfo, so that a file
    manager can restore it: the home Trash when the item lies on the same file system,
    else the .Trash-$uid folder at the top of the item's own mount. Never deletes. */
bool moveToFreedesktopTrash (const juce::File& item);

/** $XDG_DATA_HOME/Trash, else ~/.local/share/Trash. */
juce::File homeTrashFolder();

/** Moves item into mountTop's .Trash-$uid, recording its path relative to mountTop. */
bool moveToTrashOnMount (const juce::File& item, const juce::File& mountTop);
}
