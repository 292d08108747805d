#pragma once

#include "TestHelpers.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vdtest
{
/** An empty folder of the given name inside the test root (emptied when it exists). */
inline juce::File freshFolder (const juce::String& name)
{
    const auto folder = testRoot().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** A pack folder in parent whose manifest.json holds the given text. */
inline juce::File writePack (const juce::File& parent, const juce::String& name, const juce::String& manifest)
{
    const auto folder = parent.getChildFile (name);
    folder.createDirectory();
    folder.getChildFile ("manifest.json").replaceWithText (manifest);
    return folder;
}

using TextPairs = std::vector<std::pair<juce::String, juce::String>>;

/** The pairs of a juce::Array, for comparing against a list written in place. */
inline TextPairs pairsOf (const juce::Array<std::pair<juce::String, juce::String>>& pairs)
{
    return { pairs.begin(), pairs.end() };
}

/** A valid manifest with the given further members (a JSON fragment such as "\"id\": \"x\""). */
inline juce::String manifestWith (const juce::String& members)
{
    return "{ \"format\": \"vendaro-pack\"" + (members.isEmpty() ? juce::String() : ", " + members) + " }";
}
}
