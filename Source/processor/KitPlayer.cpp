#include "processor/KitPlayer.h"

void KitPlayer::setSampleRate (double rate)
{
    hostRate = rate;
    fadeStep = (float) (1.0 / (rate * 0.005));
}

bool KitPlayer::process (juce::AudioBuffer<float>&, const juce::MidiBuffer& midi, float)
{
    for (const auto event : midi)
        if (event.getMessage().isNoteOn())
            return true;

    return false;
}
