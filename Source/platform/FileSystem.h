#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** The real path of item, every symbolic link followed, when it exists and lies inside
    folder's real path (at any depth, never the folder itself); else an empty File. */
juce::File resolveInsideFolder (const juce::File& item, const juce::File& folder);

/** Whether file is, or links to, a regular file (not a folder, device or pipe). */
bool isRegularFile (const juce::File& file);

/** Renames in one step, never replacing what exists at the destination. */
bool renameNoReplace (const juce::File& source, const juce::File& destination);

/** Renames in one step, atomically replacing an existing file at the destination, so
    that a failure leaves that file as it was. */
bool renameReplacing (const juce::File& source, const juce::File& destination);
}
