#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

namespace vd
{
/** A short audition of one key through the on-screen keyboard state: a note-on now and its
    note-off a fixed time later. It belongs to the processor, so the note-off is sent even
    when the page that asked for it has gone in the meantime. Message thread only. */
class AuditionNote : private juce::Timer
{
public:
    static constexpr int lengthMs = 450;

    explicit AuditionNote (juce::MidiKeyboardState& keyboardState);
    ~AuditionNote() override;

    /** Releases a note still pending, then plays this one on channel 1 at velocity 0.85. */
    void play (int note);

    /** The note waiting for its note-off, or -1. */
    int pendingNote() const noexcept { return note; }

private:
    void release();
    void timerCallback() override;

    juce::MidiKeyboardState& keyboard;
    int note = -1;

    JUCE_DECLARE_NON_COPYABLE (AuditionNote)
};
}
