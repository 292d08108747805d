/*
 * Sounds one key at a time: play sends the note-on and starts the timer, whose callback sends the
 * note-off through release.
 */
#include "processor/AuditionNote.h"

namespace vd
{
AuditionNote::AuditionNote (juce::MidiKeyboardState& keyboardState) : keyboard (keyboardState) {}

AuditionNote::~AuditionNote()
{
    stopTimer();
}

void AuditionNote::play (int newNote)
{
    release();
    note = juce::jlimit (0, 127, newNote);
    keyboard.noteOn (1, note, 0.85f);
    startTimer (lengthMs);
}

void AuditionNote::release()
{
    stopTimer();

    // With -1 nothing is pending, so no note-off is sent.
    if (note >= 0)
        keyboard.noteOff (1, note, 0.0f);

    note = -1;
}

void AuditionNote::timerCallback()
{
    release();
}
}
