#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vd
{
/** Whether the event is a message of at most three bytes. The players ignore longer ones
    (system exclusive), whose juce::MidiMessage would allocate on the audio thread. */
inline bool isShortMessage (const juce::MidiMessageMetadata& event) { return event.numBytes <= 3; }
}

/** Short MIDI messages of blocks the sampler could not process, kept in fixed room until the
    next block it can process, so that no note-off is lost. Audio thread only; never allocates. */
class MidiCarryOver
{
public:
    static constexpr int capacity = 1024;

    /** Appends the block's short messages in order; false when some did not fit. */
    bool keep (const juce::MidiBuffer& midi);

    /** Whether messages were dropped since the last clear. */
    bool overflowed() const { return lost; }

    int size() const { return count; }
    juce::MidiMessage message (int index) const;

    void clear();

private:
    struct Short
    {
        juce::uint8 bytes[3];
        juce::uint8 numBytes;
    };

    std::array<Short, capacity> messages {};
    int count = 0;
    bool lost = false;
};
