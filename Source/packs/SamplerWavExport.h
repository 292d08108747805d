#pragma once

#include "packs/SamplerSoundInfo.h"
#include "processor/SamplerParameters.h"

namespace vd
{
/** Writes the part of the sampler's sound between its start and end markers as a 24-bit WAV
    in the folder, with its root note and loop in a "smpl" chunk and an "acid" chunk (loop
    beats and tempo for a whole loop, else one-shot). wavFile receives the name chosen. */
juce::Result exportSamplerWav (const SamplerSoundInfo& sound,
                               const SamplerSettings& settings,
                               const juce::File& folder,
                               juce::File& wavFile);
}
