#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>

namespace vd
{
/** Carries notes between the on-screen keyboard's state and the audio block without a lock.
    The state tells it of every key pressed or released, on the thread that presses it and
    inside the state's own lock (so one writer at a time); the audio block takes those notes
    from a fixed ring. The other way, the audio block hands over the notes the host played, and
    the message thread marks them on the state so that their keys light up: the editor on its
    refreshes while it is on a window, a timer of its own otherwise (five times a second, for
    keys that nobody sees, so that the ring stays drained). A note that finds its ring full is
    dropped. */
class KeyboardNotes : private juce::MidiKeyboardState::Listener,
                      private juce::Timer
{
public:
    static constexpr int capacity = 512;

    explicit KeyboardNotes (juce::MidiKeyboardState& state);
    ~KeyboardNotes() override;

    /** Audio thread: adds the keys pressed since the last block at the block's first sample. */
    void addTo (juce::MidiBuffer& midi);

    /** Audio thread: hands the block's note-ons and note-offs over to be shown on the keys. */
    void showPlayed (const juce::MidiBuffer& midi);

    /** Message thread: marks the notes handed over on the state (the timer does this too). */
    void markPlayedNotes();

    /** Message thread: while someone else calls markPlayedNotes (an editor on a window), the
        timer stops; it marks them again once they stop. */
    void setMarkedElsewhere (bool elsewhere);

    /** Whether the timer marks the notes (nobody else does). */
    bool marksOnItsOwn() const { return isTimerRunning(); }

private:
    struct Note
    {
        juce::uint8 bytes[3];
    };

    /** One direction: a single writer and a single reader. The ring keeps one slot free to
        tell full from empty. */
    struct Ring
    {
        juce::AbstractFifo fifo { capacity + 1 };
        std::array<Note, capacity + 1> notes {};

        void push (const juce::uint8* bytes);
        template <typename Use> void take (Use&& use);
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void timerCallback() override;

    juce::MidiKeyboardState& keyboard;
    Ring pressed, played;
    bool marking = false;

    JUCE_DECLARE_NON_COPYABLE (KeyboardNotes)
};
}
