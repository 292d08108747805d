#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vd
{
/** The file a pack names by a path relative to its folder ("/" or "\" as separator), or
    nothing when the name is empty, absolute, holds a "." or ".." part, or resolves through
    links to somewhere outside the pack folder. The file itself need not exist. */
std::optional<juce::File> fileInsidePack (const juce::File& packFolder, const juce::String& relativeName);

/** The name of path relative to packFolder when, by text alone, it lies strictly below the
    folder: both are rooted paths ("~" forms are refused) without "." or ".." parts. */
std::optional<juce::String> nameBelowPack (const juce::String& path, const juce::String& packFolder);

/** Whether a full path lies inside the pack folder: below it by text (nameBelowPack) and by
    the rules of fileInsidePack, links included. */
bool isInsidePack (const juce::File& file, const juce::File& packFolder);
}
