#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vd
{
/** The first child of kit whose index is pad; a new "Pad" child with that index when there is none. */
juce::ValueTree getPad (juce::ValueTree kit, int pad);

/** Whether the category is one of the hats, which choke each other. */
bool isHatCategory (const juce::String& category);
}
