#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** The folder of Live's User Library on this computer, or an empty File when none is found. */
juce::File findLiveUserLibrary();

/** The same search from given base folders: the application-data folder (whose "Ableton/Live *"
    folders hold Library.cfg), then the Documents and Music folders' "Ableton/User Library". */
juce::File findLiveUserLibrary (const juce::File& applicationData, const juce::File& documents, const juce::File& music);
}
