/*
 * Times processBlock on one prepared processor with an empty MIDI buffer, at 48 kHz in blocks of
 * 64 and 512 frames. Preparation stays outside the timed loop.
 */
#include "BenchHelpers.h"

#include "processor/VendaroProcessor.h"

// One audio block with nothing loaded: the fixed cost of the processor.
static void BM_ProcessBlock_Idle (benchmark::State& state)
{
    const auto frames = (int) state.range (0);
    const auto rate = (double) state.range (1);

    VendaroProcessor processor;
    processor.prepareToPlay (rate, frames);
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    vdbench::RealtimeShare share (state, frames, rate);

    for (auto _ : state)
    {
        // The buffer is reused, so what one call leaves in it is the next call's input.
        share.time ([&] { processor.processBlock (buffer, midi); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
BENCHMARK (BM_ProcessBlock_Idle)->ArgNames ({ "frames", "rate" })->Args ({ 64, 48000 })->Args ({ 512, 48000 });
