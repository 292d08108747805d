#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vd
{
/** The data folder's Settings.xml, shared by the standalone program and the plug-in;
    empty when there is no data folder. */
juce::File settingsFile();

/** Where an unusable settings file is kept when the next write replaces it. */
juce::File brokenSettingsFile();

/** The setting's value, or defaultValue when it is missing or the file cannot be read.
    Answers from a cached copy that is parsed again whenever the file changes on disk,
    also when another process changed it within the same second. */
juce::String readSetting (const juce::String& key, const juce::String& defaultValue);

/** Sets every pair in the file in one read-modify-write, keeping the other keys in their
    places; the file is replaced through a temporary file. Pairs whose key is not a valid
    XML name are skipped. A file that exists but cannot be read or parsed is first moved
    aside to brokenSettingsFile(), so that the keys it may hold are not lost. */
void writeSettings (const std::vector<std::pair<juce::String, juce::String>>& values);
}
