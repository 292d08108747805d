/*
 * Passes three-byte MIDI notes both ways through two rings. Keys pressed on the keyboard state
 * reach the listener callbacks, which queue them for addTo; notes queued by showPlayed are marked
 * on the state by markPlayedNotes. The marking flag keeps the second path from feeding the first.
 */
#include "processor/KeyboardNotes.h"

namespace vd
{
void KeyboardNotes::Ring::push (const juce::uint8* bytes)
{
    const auto write = fifo.write (1);

    // A full ring gives a block size of 0. The slot becomes readable when write goes out of scope,
    // after the bytes are in.
    if (write.blockSize1 == 1)
        std::copy_n (bytes, 3, notes[(size_t) write.startIndex1].bytes);
}

template <typename Use>
void KeyboardNotes::Ring::take (Use&& use)
{
    // The slots are given back to the writer when read goes out of scope, after use has seen each
    // note.
    const auto read = fifo.read (fifo.getNumReady());
    read.forEach ([&] (int index) { use (notes[(size_t) index]); });
}

//==============================================================================
KeyboardNotes::KeyboardNotes (juce::MidiKeyboardState& state) : keyboard (state)
{
    keyboard.addListener (this);
    setMarkedElsewhere (false);
}

KeyboardNotes::~KeyboardNotes()
{
    stopTimer();
    keyboard.removeListener (this);
}

void KeyboardNotes::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    // Without this check a note from the host would be queued as a key press and played a second
    // time.
    if (! marking)
        pressed.push (juce::MidiMessage::noteOn (channel, note, velocity).getRawData());
}

void KeyboardNotes::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! marking)
        pressed.push (juce::MidiMessage::noteOff (channel, note, velocity).getRawData());
}

void KeyboardNotes::addTo (juce::MidiBuffer& midi)
{
    pressed.take ([&] (const Note& note) { midi.addEvent (note.bytes, 3, 0); });
}

void KeyboardNotes::showPlayed (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        // The mask removes the channel, so 0x93 becomes 0x90; messages of other lengths get 0 and
        // are skipped.
        const auto status = event.numBytes == 3 ? (event.data[0] & 0xf0) : 0;

        if (status == 0x80 || status == 0x90)
            played.push (event.data);
    }
}

void KeyboardNotes::markPlayedNotes()
{
    // The state's own calls mark the keys; what they tell the listener went the other way already.
    const juce::ScopedValueSetter<bool> markingNow (marking, true);

    played.take ([&] (const Note& note) {
        const auto message = juce::MidiMessage (note.bytes, 3);

        // A note-on with velocity 0 is not a note-on here, so it releases the key.
        if (message.isNoteOn())
            keyboard.noteOn (message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
        else
            keyboard.noteOff (message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
    });
}

void KeyboardNotes::setMarkedElsewhere (bool elsewhere)
{
    if (elsewhere)
        stopTimer();
    else if (! isTimerRunning())
        startTimerHz (5);
}

void KeyboardNotes::timerCallback()
{
    markPlayedNotes();
}
}
