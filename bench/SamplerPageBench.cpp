/*
 * Measures how long the sampler page takes to paint: whole repaints of a warmed-up page, first
 * paints, and paints after a resize. SamplerBench builds the scene for them, from a prepared
 * processor and a generated loop on disk to a laid-out panel, with notes started by one processed
 * block. Each bench writes the loop file anew into one shared temporary folder. The first-paint
 * and resize benchmarks hand their timing to the vdbench helpers and report manual time.
 */
#include "BenchHelpers.h"

#include "look/LookAndFeel.h"
#include "pages/SamplerPanel.h"
#include "processor/VendaroProcessor.h"

namespace
{
/** A two-bar drum-like loop: a decaying tone on every eighth note. */
juce::File writeLoop (const juce::File& folder)
{
    constexpr double rate = 44100.0;
    // Two bars of four beats at 120 BPM are 8 beats of 0.5 s, so 4 seconds; this has to agree with
    // the bars and bpm that SamplerBench gives the sound.
    const auto frames = (int) (4.0 * rate);
    juce::AudioBuffer<float> loop (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        // An eighth note at 120 BPM lasts 0.25 s, so the count restarts every 11025 frames. With a
        // decay constant of 2000 frames, about 0.4 percent of the level is left when the next hit
        // comes.
        const auto sinceHit = (double) (i % (int) (rate * 0.25));
        const auto value = (float) (0.8 * std::exp (-sinceHit / 2000.0) * std::sin (0.07 * i));
        loop.setSample (0, i, value);
        loop.setSample (1, i, value * 0.9f);
    }

    const auto file = folder.getChildFile ("perc_loop_01.wav");
    // JUCE opens an output stream at the end of an existing file, so a loop left by an earlier
    // bench must go first or the new one would be appended to it.
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (loop, 0, frames);
    return file;
}
}

namespace
{
/** The loop's folder, removed when the program ends. */
const juce::File& loopFolder()
{
    struct Folder
    {
        juce::File folder = juce::File::createTempFile ("sampler-bench");
        Folder() { folder.createDirectory(); }
        ~Folder() { folder.deleteRecursively(); }
    };

    static const Folder folder;
    return folder.folder;
}

/** A shown SAMPLER page at the editor's default page size: a loop in SLICE with eight sounding
    voices. */
struct SamplerBench
{
    // Members are destroyed in reverse order, so the panel goes before the processor and the look
    // it refers to.
    vd::LookAndFeel look;
    VendaroProcessor processor;
    std::unique_ptr<SamplerPanel> panel;
    int sounding = 0;

    SamplerBench()
    {
        processor.prepareToPlay (44100.0, 512);
        processor.setMidiTarget (1);
        panel = std::make_unique<SamplerPanel> (processor);
        panel->setLookAndFeel (&look);
        panel->setBounds (0, 0, vdbench::pageWidth, vdbench::pageHeight);
        panel->setVisible (true);

        vd::Sound loop;
        loop.file = writeLoop (loopFolder());
        loop.category = "perc_loop";
        loop.section = "loop";
        loop.bars = 2;
        loop.bpm = 120.0;
        panel->loadSound (loop);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int note = 37; note < 45; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

        // The eight note-ons, 37 to 44, take effect in this one block, so the positions are read
        // only after it.
        processor.processBlock (buffer, midi);

        for (const auto& position : processor.samplerEngine.voicePositions)
            sounding += position.load() >= 0.0f ? 1 : 0;
    }

    ~SamplerBench() { panel->setLookAndFeel (nullptr); }

    juce::Component& component() { return *panel; }
};
}

// The whole SAMPLER page painted with JUCE's software renderer while eight voices sound.
static void BM_PaintSamplerPage (benchmark::State& state)
{
    SamplerBench bench;
    juce::Image image (juce::Image::ARGB, vdbench::pageWidth, vdbench::pageHeight, true, juce::SoftwareImageType());
    vdbench::warmUp (bench.component(), image);

    for (auto _ : state)
    {
        vdbench::paintWhole (bench.component(), image);
        benchmark::DoNotOptimize (image.getPixelAt (600, 300));
    }

    state.counters["voices"] = bench.sounding;
}
BENCHMARK (BM_PaintSamplerPage)->Unit (benchmark::kMillisecond);

static void BM_FirstPaintSampler (benchmark::State& state)
{
    vdbench::timeFirstPaints (state, [] { return std::make_unique<SamplerBench>(); });
}
BENCHMARK (BM_FirstPaintSampler)->Name ("BM_FirstPaint/SAMPLER")->ArgName ("glyphs")->Arg (0)->Arg (1)->Iterations (8)
    ->UseManualTime()->Unit (benchmark::kMillisecond);

static void BM_ResizePaintSampler (benchmark::State& state)
{
    SamplerBench bench;
    vdbench::timeResizePaints (state, bench.component());
}
BENCHMARK (BM_ResizePaintSampler)->Name ("BM_ResizePaint/SAMPLER")->Iterations (vdbench::resizeSteps)->UseManualTime()
    ->Unit (benchmark::kMillisecond);

// The dearest frames of a live resize: 20 window sizes a pixel apart up to 1600 x 1000, each
// new to the page, after a paint at the default size.
static void BM_ResizePaintSamplerLargest (benchmark::State& state)
{
    SamplerBench bench;
    // Step 0 asks for a window of 1581 x 981 and step 19 for 1600 x 1000.
    vdbench::timeResizeFrames (state, bench.component(),
                               [] (int step) { return vdbench::pageSizeInWindow (1581 + step, 981 + step); });
}
BENCHMARK (BM_ResizePaintSamplerLargest)->Name ("BM_ResizePaint/SAMPLER/largest")->Iterations (vdbench::resizeSteps)->UseManualTime()
    ->Unit (benchmark::kMillisecond);
