#include "processor/SamplerEngine.h"

void SamplerEngine::setSampleRate (double rate)
{
    hostRate = rate;
}

bool SamplerEngine::process (juce::AudioBuffer<float>&, const juce::MidiBuffer&, const SamplerSettings&)
{
    return true;
}
