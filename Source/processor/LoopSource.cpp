/*
 * Gives float buffers and compact audio one reading interface, and reads through it as if the loop
 * repeated endlessly both ways.
 */
#include "processor/LoopSource.h"

#include "processor/CompactAudio.h"

namespace vd
{
LoopSource loopSourceOf (const juce::AudioBuffer<float>& loop)
{
    // The lambda holds a reference, so the buffer must outlive the returned source.
    return { loop.getNumChannels(), loop.getNumSamples(), [&loop] (int channel, int start, int count, float* destination)
             { juce::FloatVectorOperations::copy (destination, loop.getReadPointer (channel, start), count); } };
}

LoopSource loopSourceOf (const CompactAudio& loop)
{
    return { loop.getNumChannels(), loop.getNumSamples(), [&loop] (int channel, int start, int count, float* destination)
             { loop.read (channel, start, count, destination); } };
}

void readRound (const LoopSource& loop, int start, int count, juce::AudioBuffer<float>& destination, int destinationStart)
{
    // A negative start leaves a negative remainder, hence the added length: -3 in a loop of 10
    // becomes 7. An empty loop would divide by zero.
    const auto first = ((start % loop.frames) + loop.frames) % loop.frames;

    for (int done = 0; done < count;)
    {
        const auto from = (first + done) % loop.frames;
        // A run stops at the loop's end: 15 frames from frame 7 of 10 are read as 3, 10 and 2.
        const auto run = juce::jmin (count - done, loop.frames - from);

        for (int c = 0; c < loop.channels; ++c)
            loop.read (c, from, run, destination.getWritePointer (c, destinationStart + done));

        done += run;
    }
}
}
