#include "processor/KeyboardNotes.h"

namespace vd
{
KeyboardNotes::KeyboardNotes (juce::MidiKeyboardState& state) : keyboard (state)
{
    keyboard.addListener (this);
}

KeyboardNotes::~KeyboardNotes()
{
    keyboard.removeListener (this);
}

void KeyboardNotes::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    push (juce::MidiMessage::noteOn (channel, note, velocity));
}

void KeyboardNotes::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    push (juce::MidiMessage::noteOff (channel, note, velocity));
}

void KeyboardNotes::push (const juce::MidiMessage& message)
{
    const auto write = ring.write (1);

    if (write.blockSize1 == 1)
        std::copy_n (message.getRawData(), 3, notes[(size_t) write.startIndex1].bytes);
}

void KeyboardNotes::addTo (juce::MidiBuffer& midi)
{
    const auto read = ring.read (ring.getNumReady());

    read.forEach ([&] (int index) {
        midi.addEvent (notes[(size_t) index].bytes, 3, 0);
    });
}
}
