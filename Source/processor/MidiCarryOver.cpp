/*
 * Copies short MIDI messages into a fixed array, to be rebuilt by index until clear empties it.
 */
#include "processor/MidiCarryOver.h"

bool MidiCarryOver::keep (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (! vd::isShortMessage (event) || event.numBytes < 1)
            continue;

        if (count == capacity)
        {
            // When full, the earliest messages stay and later ones are dropped; keep then returns
            // false until clear, even for an empty buffer.
            lost = true;
            continue;
        }

        auto& kept = messages[(size_t) count++];
        kept.numBytes = (juce::uint8) event.numBytes;
        std::copy (event.data, event.data + event.numBytes, kept.bytes);
    }

    return ! lost;
}

juce::MidiMessage MidiCarryOver::message (int index) const
{
    const auto& kept = messages[(size_t) index];
    return juce::MidiMessage (kept.bytes, kept.numBytes);
}

void MidiCarryOver::clear()
{
    count = 0;
    lost = false;
}
