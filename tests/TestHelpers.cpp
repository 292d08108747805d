#include "TestHelpers.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

namespace juce
{
// JUCE's own dispatcher of one message (modal loops are off, so runDispatchLoopUntil is absent).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vdtest
{
juce::File testRoot()
{
    static const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("vendaro-tests-" + juce::String ((int) getpid()));
    return root;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result = juce::jmax (result, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

juce::MidiBuffer midiWith (const juce::MidiMessage& message, int samplePosition)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, samplePosition);
    return midi;
}
}
