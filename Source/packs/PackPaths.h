#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vd
{
/** The file a pack names by a path relative to its folder ("/" or "\" as separator), or
    nothing when the name is empty, absolute, holds a "." or ".." part, or resolves through
    links to somewhere outside the pack folder. The file itself need not exist. */
std::optional<juce::File> fileInsidePack (const juce::File& packFolder, const juce::String& relativeName);

/** Whether a full path lies inside the pack folder by the same rules as fileInsidePack. */
bool isInsidePack (const juce::File& file, const juce::File& packFolder);
}
