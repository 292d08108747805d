#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vd
{
/** Carries the on-screen keyboard's notes to the audio block without a lock. The keyboard state
    tells it of every key pressed or released, on the thread that presses it and inside the
    state's own lock (so one writer at a time); the audio block takes the notes from a fixed
    ring. A note that finds the ring full is dropped. */
class KeyboardNotes : private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int capacity = 512;

    explicit KeyboardNotes (juce::MidiKeyboardState& state);
    ~KeyboardNotes() override;

    /** Audio thread: adds the notes pressed since the last block at the block's first sample. */
    void addTo (juce::MidiBuffer& midi);

private:
    struct Note
    {
        juce::uint8 bytes[3];
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void push (const juce::MidiMessage& message);

    juce::MidiKeyboardState& keyboard;
    // The ring keeps one slot free to tell full from empty.
    juce::AbstractFifo ring { capacity + 1 };
    std::array<Note, capacity + 1> notes {};

    JUCE_DECLARE_NON_COPYABLE (KeyboardNotes)
};
}
