#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The sixteen-pad kit player. */
class KitPlayer
{
public:
    void setSampleRate (double rate);

    /** Adds the pads into buffer; true when midi held a note-on that no pad played. */
    bool process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, float volume);

private:
    double hostRate = 44100.0;
    float fadeStep = 0.0f;
};
