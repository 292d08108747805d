#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <type_traits>

namespace vd
{
/** The channels a player mixes: the first two output channels at most, each fed by the
    sound's channel of the same number, or by its only channel when the sound is mono. */
struct ChannelPointers
{
    ChannelPointers (const juce::AudioBuffer<float>& sound, juce::AudioBuffer<float>& buffer)
        : channels (juce::jmin (2, buffer.getNumChannels()))
    {
        for (int c = 0; c < channels; ++c)
        {
            source[c] = sound.getReadPointer (juce::jmin (c, sound.getNumChannels() - 1));
            output[c] = buffer.getWritePointer (c);
        }
    }

    int channels;
    const float* source[2] {};
    float* output[2] {};
};

/** Calls body with the channel count as a compile-time constant, so that a frame loop
    written for it is unrolled over the channels. */
template <typename Body>
void forChannelCount (const ChannelPointers& pointers, Body&& body)
{
    switch (pointers.channels)
    {
        case 2:  body (std::integral_constant<int, 2>()); break;
        case 1:  body (std::integral_constant<int, 1>()); break;
        default: body (std::integral_constant<int, 0>()); break;
    }
}
}
