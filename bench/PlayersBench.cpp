/*
 * Measures the audio callback under a heavy load and the building of a waveform overview. Both use
 * synthetic stereo sounds held in memory. The callback benchmark fills the pads and the sampler,
 * starts the notes in one untimed block and checks that the voices run. It then times block after
 * block, restarting pads that have ended so that the load does not fade.
 */
#include "BenchHelpers.h"

#include "processor/VendaroProcessor.h"

namespace
{
std::unique_ptr<LoadedSound> makeSound (double seconds, double rate = 48000.0)
{
    auto sound = std::make_unique<LoadedSound>();
    const auto frames = (int) (seconds * rate);
    sound->buffer.setSize (2, frames);
    sound->sampleRate = rate;

    // The channels advance by 0.010 and 0.013 radians per frame, so left and right differ. At the
    // default rate, 4 s are 192,000 frames.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            sound->buffer.setSample (ch, i, 0.5f * std::sin ((float) i * (0.01f + 0.003f * (float) ch)));

    return sound;
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that
// setValueNotifyingHost expects. The id must exist, because getParameter returns null for an
// unknown one and the result is used directly.
void setParameter (VendaroProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void retriggerFinishedPads (KitPlayer& kit)
{
    for (int pad = 0; pad < KitPlayer::numPads; ++pad)
        if (! kit.playing[(size_t) pad].load())
            kit.triggerPad (pad, 1.0f);
}
}

// Every pad sounding plus eight looping sampler voices with the low-pass filter on.
static void BM_ProcessBlock_FullLoad (benchmark::State& state)
{
    const auto frames = (int) state.range (0);
    const auto rate = (double) state.range (1);

    VendaroProcessor processor;
    processor.prepareToPlay (rate, frames);

    // Each pad gets a sound of its own, since a unique_ptr can have only one owner.
    for (int pad = 0; pad < KitPlayer::numPads; ++pad)
        processor.kitPlayer.setPadSound (pad, makeSound (4.0));

    processor.samplerEngine.setSound (makeSound (4.0), 60, 0.0);
    setParameter (processor, "smp_loop", 1.0f);
    setParameter (processor, "smp_loop_start", 0.2f);
    setParameter (processor, "smp_loop_end", 0.8f);
    setParameter (processor, "smp_filter", 1.0f);
    setParameter (processor, "smp_cutoff", 2000.0f);
    setParameter (processor, "smp_env", 0.5f);
    processor.setMidiTarget (1);

    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;

    // With eight voices the notes run from 48 to 69 in steps of three, all at the first frame of
    // the block.
    for (int key = 0; key < SamplerEngine::numVoices; ++key)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + key * 3, (juce::uint8) 100), 0);

    retriggerFinishedPads (processor.kitPlayer);
    processor.processBlock (buffer, midi);
    // Left in place, the same note-ons would be sent again with every timed block. No note-off is
    // sent, so the notes stay held.
    midi.clear();

    // A negative position counts as idle; it would mean that the timed blocks carry less than the
    // full load.
    for (const auto& position : processor.samplerEngine.voicePositions)
        if (position.load() < 0.0f)
            state.SkipWithError ("a sampler voice is idle");

    vdbench::RealtimeShare share (state, frames, rate);

    for (auto _ : state)
    {
        // Stays outside the timed lambda, so that only processBlock is measured.
        retriggerFinishedPads (processor.kitPlayer);
        share.time ([&] { processor.processBlock (buffer, midi); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
BENCHMARK (BM_ProcessBlock_FullLoad)->ArgNames ({ "frames", "rate" })->ArgsProduct ({ { 64, 512 }, { 44100, 96000 } });

// The overview of a 120 s stereo sound, made when the sampler loads it.
static void BM_SamplerBuildOverview (benchmark::State& state)
{
    // 5,760,000 frames per channel, generated once before timing starts.
    const auto sound = makeSound (120.0);

    for (auto _ : state)
        benchmark::DoNotOptimize (vd::buildOverview (sound->buffer));
}
BENCHMARK (BM_SamplerBuildOverview)->Unit (benchmark::kMillisecond);
