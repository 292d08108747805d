#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace vdtest
{
/** The temporary folder of this test process; the program's folders and HOME lie inside it. */
juce::File testRoot();

/** A play head that answers with a fixed position, or with none. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

/** The largest absolute sample of the buffer. */
float peak (const juce::AudioBuffer<float>& buffer);

/** Whether every sample is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** Dispatches messages on this (the message) thread until the condition holds or the time is up;
    returns whether the condition held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

/** A MIDI buffer holding one message at the given sample. */
juce::MidiBuffer midiWith (const juce::MidiMessage& message, int samplePosition = 0);
}
