#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vd
{
/** The data folder's Settings.xml, shared by the standalone program and the plug-in. */
juce::File settingsFile();

/** The setting's value, or defaultValue when it is missing or the file cannot be read. */
juce::String readSetting (const juce::String& key, const juce::String& defaultValue);

/** Sets every pair in the file in one read-modify-write. */
void writeSettings (const std::vector<std::pair<juce::String, juce::String>>& values);
}
