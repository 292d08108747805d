#pragma once

#include "processor/SamplerParameters.h"

/** The eight-voice sampler engine. */
class SamplerEngine
{
public:
    void setSampleRate (double rate);

    /** Adds the voices into buffer. Returns true when midi was taken into the engine. */
    bool process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, const SamplerSettings& settings);

private:
    double hostRate = 44100.0;
};
