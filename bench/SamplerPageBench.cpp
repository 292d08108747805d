#include <benchmark/benchmark.h>

#include <chrono>

#include "editor/LookAndFeel.h"
#include "pages/SamplerPanel.h"
#include "processor/VendaroProcessor.h"

namespace
{
/** A two-bar drum-like loop: a decaying tone on every eighth note. */
juce::File writeLoop (const juce::File& folder)
{
    constexpr double rate = 44100.0;
    const auto frames = (int) (4.0 * rate);
    juce::AudioBuffer<float> loop (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto sinceHit = (double) (i % (int) (rate * 0.25));
        const auto value = (float) (0.8 * std::exp (-sinceHit / 2000.0) * std::sin (0.07 * i));
        loop.setSample (0, i, value);
        loop.setSample (1, i, value * 0.9f);
    }

    const auto file = folder.getChildFile ("perc_loop_01.wav");
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (loop, 0, frames);
    return file;
}
}

// The whole SAMPLER page painted at the editor's default page size with JUCE's software
// renderer: a loop in SLICE with eight sounding voices.
static void BM_PaintSamplerPage (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("sampler-bench");
    folder.createDirectory();

    vd::LookAndFeel look;
    VendaroProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.setMidiTarget (1);

    {
        SamplerPanel panel (processor);
        panel.setLookAndFeel (&look);
        panel.setBounds (0, 0, 1180, 652);
        panel.setVisible (true);

        vd::Sound loop;
        loop.file = writeLoop (folder);
        loop.category = "perc_loop";
        loop.section = "loop";
        loop.bars = 2;
        loop.bpm = 120.0;
        panel.loadSound (loop);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int note = 37; note < 45; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

        processor.processBlock (buffer, midi);

        int sounding = 0;

        for (const auto& position : processor.samplerEngine.voicePositions)
            sounding += position.load() >= 0.0f ? 1 : 0;

        juce::Image image (juce::Image::ARGB, 1180, 652, true, juce::SoftwareImageType());

        // The first paint renders the shadows, panels, screens, knobs and keys that later
        // paints only blend.
        const auto coldStart = std::chrono::steady_clock::now();
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
        }
        state.counters["first_paint_ms"] = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - coldStart).count();

        for (auto _ : state)
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (600, 300));
        }

        state.counters["voices"] = sounding;
        panel.setLookAndFeel (nullptr);
    }

    folder.deleteRecursively();
}
BENCHMARK (BM_PaintSamplerPage)->Unit (benchmark::kMillisecond);
