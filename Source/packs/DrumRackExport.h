#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "packs/Pack.h"

namespace vd
{
/** Copies the pack's sounds on a kit's sixteen pads into a new folder of samplesRoot as numbered WAV
    files and writes a Drum Rack preset (".adg") into presetsFolder whose pads play them.
    wavFolder and rackFile receive the names chosen, as soon as they are chosen. */
juce::Result exportDrumRack (const juce::ValueTree& kit,
                             const Pack& pack,
                             const juce::String& kitName,
                             const juce::File& samplesRoot,
                             const juce::File& presetsFolder,
                             juce::File& wavFolder,
                             juce::File& rackFile);
}
