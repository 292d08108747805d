/*
 * Times the painting of a KIT page: repeated whole paints, first paints and paints after resizing.
 * The page shows a generated pack of short silent WAV files and a JSON manifest, written on the
 * first request and shared by every bench object in the process. KitBench puts that pack's path in
 * the processor's state, builds the panel, then selects a pad and a category so that there is a
 * list to draw. The benchmarks differ in whether one KitBench serves the whole run or a factory
 * supplies new ones.
 */
#include "BenchHelpers.h"

#include "look/LookAndFeel.h"
#include "pages/KitPanel.h"
#include "processor/VendaroProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** A pack of 24 sounds (four per one-shot category a pad wants) in a temporary folder,
    with the program's folders pointed there so that nothing of the user's is read. */
juce::File makeBenchPack (const juce::File& root)
{
    // The last argument of setenv is 1, so values already present in the environment are replaced
    // for this process.
    for (const auto& [variable, child] : { std::pair { "VENDARO_DATA_DIR", "data" }, { "VENDARO_PACKS_DIR", "packs" } })
        setenv (variable, root.getChildFile (child).getFullPathName().toRawUTF8(), 1);

    const auto folder = root.getChildFile ("packs/Bench Pack");
    juce::MemoryOutputStream overview;

    // Writes 120 pairs of signed bytes, the negative level first. For i = 12 the sine of 1.56 is
    // about 0.9999, so 109.99 is cut to 109 and the bytes are -109 and 109. The factor 110 keeps
    // levels inside a signed byte.
    for (int i = 0; i < 120; ++i)
    {
        const auto level = (int) (110.0 * std::abs (std::sin (i * 0.13)));
        overview.writeByte ((char) -level);
        overview.writeByte ((char) level);
    }

    const auto waveform = juce::Base64::toBase64 (overview.getData(), overview.getDataSize());
    juce::Array<juce::var> samples;
    juce::WavAudioFormat wav;

    // Nine categories with four files each give 36 entries, with ids from kick_01 to chord_04.
    for (const auto* category : { "kick", "snare_clap", "hat_closed", "hat_open", "perc", "fx", "vocal", "bass", "chord" })
    {
        for (int n = 1; n <= 4; ++n)
        {
            const auto id = juce::String (category) + "_0" + juce::String (n);
            const auto file = folder.getChildFile ("sounds/" + id + ".wav");
            file.getParentDirectory().createDirectory();

            // 4410 frames at 44100 Hz are 0.1 s of silence.
            juce::AudioBuffer<float> buffer (1, 4410);
            buffer.clear();

            if (auto stream = file.createOutputStream())
                if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0) })
                {
                    // A writer that was created owns the stream, so the unique_ptr must let go or
                    // the stream would be deleted twice. If no writer is created, the unique_ptr
                    // still frees it.
                    stream.release();
                    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
                }

            auto* sample = new juce::DynamicObject();
            sample->setProperty ("id", id);
            sample->setProperty ("category", category);
            sample->setProperty ("file", "sounds/" + id + ".wav");
            sample->setProperty ("source", "/music/Bench_Track.wav");
            sample->setProperty ("note", "C2");
            sample->setProperty ("waveform", waveform);
            // The var takes a counted reference to the object, which is why the raw new above
            // needs no delete.
            samples.add (juce::var (sample));
        }
    }

    auto* manifest = new juce::DynamicObject();
    manifest->setProperty ("format", "vendaro-pack");
    manifest->setProperty ("samples", samples);
    folder.getChildFile ("manifest.json").replaceWithText (juce::JSON::toString (juce::var (manifest)));
    return folder;
}
}

namespace
{
/** The bench pack, written once and removed when the program ends. */
const juce::File& benchPack()
{
    struct Pack
    {
        // Members are initialised in declaration order, and folder is built from root, so root has
        // to stay first.
        juce::File root = juce::File::createTempFile ("kit-bench");
        juce::File folder = makeBenchPack (root);
        ~Pack() { root.deleteRecursively(); }
    };

    static const Pack pack;
    return pack.folder;
}

/** A shown KIT page in the program's look: a full kit, a selected pad and a list of candidates. */
struct KitBench
{
    // Declared before the panel so that it is destroyed after it.
    vd::LookAndFeel lookAndFeel;
    VendaroProcessor processor;
    std::unique_ptr<KitPanel> kit;

    KitBench()
    {
        // Set before the panel is constructed, so the path is already in the state when the
        // panel's constructor runs. This is why kit is a pointer and not a plain member.
        processor.state.setProperty ("lastPack", benchPack().getFullPathName(), nullptr);
        kit = std::make_unique<KitPanel> (processor);
        kit->setLookAndFeel (&lookAndFeel);
        kit->setSize (vdbench::pageWidth, vdbench::pageHeight);
        kit->setVisible (true);
        kit->selectPad (4);
        // Synchronous notification runs the change handlers inside this call, not later from the
        // message queue, which the benchmark loops do not run.
        kit->getCategoryBox().setSelectedId (1, juce::sendNotificationSync);
    }

    // Runs before any member is destroyed, so the panel drops its pointer while the look still
    // exists.
    ~KitBench() { kit->setLookAndFeel (nullptr); }

    juce::Component& component() { return *kit; }
};
}

// The whole KIT page at the editor's default size, drawn with JUCE's software renderer.
static void BM_PaintKitPage (benchmark::State& state)
{
    KitBench bench;
    juce::Image image (juce::Image::ARGB, vdbench::pageWidth, vdbench::pageHeight, true, juce::SoftwareImageType());
    vdbench::warmUp (bench.component(), image);

    for (auto _ : state)
        vdbench::paintWhole (bench.component(), image);

    // Reported beside the time because the cost of a paint depends on how full the list is.
    state.counters["candidates"] = bench.kit->getNumRows();
}
BENCHMARK (BM_PaintKitPage)->Unit (benchmark::kMillisecond);

static void BM_FirstPaintKit (benchmark::State& state)
{
    vdbench::timeFirstPaints (state, [] { return std::make_unique<KitBench>(); });
}
// With manual time the library reports the durations handed to SetIterationTime, not the length of
// the loop body.
BENCHMARK (BM_FirstPaintKit)->Name ("BM_FirstPaint/KIT")->ArgName ("glyphs")->Arg (0)->Arg (1)->Iterations (8)
    ->UseManualTime()->Unit (benchmark::kMillisecond);

static void BM_ResizePaintKit (benchmark::State& state)
{
    KitBench bench;
    vdbench::timeResizePaints (state, bench.component());
}
BENCHMARK (BM_ResizePaintKit)->Name ("BM_ResizePaint/KIT")->Iterations (vdbench::resizeSteps)->UseManualTime()
    ->Unit (benchmark::kMillisecond);
