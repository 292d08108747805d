/*
 * Measures two costs of the editor against a small generated pack: painting it at changing window
 * sizes on each of four pages, and constructing it. The first call of editorFolders points the
 * folder variables at a temporary folder and writes the settings and the pack there; later calls
 * share it. EditorProcessor names that pack in the processor's state before an editor is made, and
 * EditorBench adds a visible editor on one page.
 */
#include "BenchHelpers.h"

#include "packs/Settings.h"
#include "pages/SamplerPanel.h"
#include "processor/VendaroProcessor.h"
#include "window/VendaroEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
/** The program's folders in a temporary folder holding one pack of a few sounds, removed when
    the benchmark program ends. The pack is the one the pages open. */
struct EditorFolders
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vendaro-bench-editor-" + juce::String ((int) getpid()));
    juce::File pack = root.getChildFile ("packs/Editor Pack");

    EditorFolders()
    {
        // Only the first entry spells out std::pair: the list's element type is deduced from it
        // and the other braces convert to it. VENDARO_ENGINE_EXE gets a directory too, so it names
        // nothing that can be run.
        for (const auto& [variable, child] : { std::pair { "VENDARO_PACKS_DIR", "packs" }, { "VENDARO_DATA_DIR", "data" },
                                               { "VENDARO_SUPPORT_DIR", "support" }, { "VENDARO_CACHE_DIR", "cache" },
                                               { "VENDARO_ENGINE_EXE", "no-engine" } })
        {
            root.getChildFile (child).createDirectory();
            // setenv copies the text, so the temporary string may go afterwards; the 1 replaces a
            // value inherited from the shell.
            setenv (variable, root.getChildFile (child).getFullPathName().toRawUTF8(), 1);
        }

        vd::writeSettings ({ { "autoUpdateCheck", "0" }, { "packNoticeAccepted", "1" } });
        writePack();
    }

    ~EditorFolders() { root.deleteRecursively(); }

    void writePack() const
    {
        juce::MemoryOutputStream overview;

        // Each step writes a low and a high byte, 320 in all. For i = 9 the sine of 1.53 is about
        // 0.999, which truncates to level 99 and gives -99 and 99. A level cannot pass 100, so it
        // fits a signed byte.
        for (int i = 0; i < 160; ++i)
        {
            const auto level = (int) (100.0 * std::abs (std::sin (i * 0.17)));
            overview.writeByte ((char) -level);
            overview.writeByte ((char) level);
        }

        juce::Array<juce::var> samples;
        juce::WavAudioFormat wav;
        // 22050 samples at the writer's 44100 Hz last 500 ms, which is the length_ms in the
        // manifest; change them together.
        juce::AudioBuffer<float> tone (1, 22050);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::exp (-(float) i / 4000.0f) * std::sin ((float) i * 0.06f));

        int index = 0;

        // n restarts in each category while index runs on, so the 27 ids go from s0 to s26:
        // "snare_clap 1.wav" is s3.
        for (const auto* category : { "kick", "snare_clap", "hat_closed", "hat_open", "perc", "bass", "chord", "vocal", "fx" })
            for (int n = 0; n < 3; ++n, ++index)
            {
                const auto name = juce::String (category) + " " + juce::String (n + 1) + ".wav";
                const auto file = pack.getChildFile ("sounds").getChildFile (name);
                file.getParentDirectory().createDirectory();

                // The released stream belongs to the writer, which completes the WAV header and
                // closes the file when it is deleted at the end of this if.
                if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0) })
                    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());

                auto* sample = new juce::DynamicObject();
                sample->setProperty ("id", "s" + juce::String (index));
                sample->setProperty ("category", category);
                sample->setProperty ("section", "oneshot");
                sample->setProperty ("file", "sounds/" + name);
                sample->setProperty ("source", "/music/Editor Track.wav");
                sample->setProperty ("note", "C2");
                sample->setProperty ("length_ms", 500);
                sample->setProperty ("waveform", juce::Base64::toBase64 (overview.getData(), overview.getDataSize()));
                samples.add (juce::var (sample));
            }

        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("format", "vendaro-pack");
        manifest->setProperty ("name", "Editor Pack");
        manifest->setProperty ("created", "2024-01-01");
        manifest->setProperty ("samples", samples);
        pack.getChildFile ("manifest.json").replaceWithText (juce::JSON::toString (juce::var (manifest)));
    }
};

const EditorFolders& editorFolders()
{
    static const EditorFolders folders;
    return folders;
}

/** A processor whose last pack is the bench pack, as a user's who reopens the program. */
struct EditorProcessor
{
    VendaroProcessor processor;

    EditorProcessor()
    {
        processor.prepareToPlay (44100.0, 512);
        processor.state.setProperty ("lastPack", editorFolders().pack.getFullPathName(), nullptr);
    }
};

/** A shown editor on one page at the default window size. */
struct EditorBench : EditorProcessor
{
    // Being a member of the derived struct, it is constructed after lastPack has been set and
    // destroyed before the processor it refers to.
    VendaroEditor editor { processor };

    explicit EditorBench (int page)
    {
        editor.setVisible (true);
        editor.setPage (page);

        if (page == 3)
            if (auto* sampler = dynamic_cast<SamplerPanel*> (&editor.getPage (3)))
                if (const auto* sound = sampler->soundAt (0))
                    sampler->loadSound (*sound);
    }
};

/** Each frame of a live window resize: the editor on the page gets the next window size, lays
    itself and the page out and is painted whole. */
void timeEditorResizePaints (benchmark::State& state, int page)
{
    EditorBench bench (page);
    vdbench::timeResizeFrames (state, bench.editor, vdbench::windowSizeAt);
}

// Initialising this constant registers the benchmarks before main runs. The names must stay in the
// order of the page indexes, and page is captured by value because the loop is over when a
// benchmark runs.
[[maybe_unused]] const bool resizeBenchmarks = [] {
    const char* const names[] = { "MAKE", "BROWSE", "KIT", "SAMPLER" };

    for (int page = 0; page < 4; ++page)
        benchmark::RegisterBenchmark ((std::string ("BM_EditorResizePaint/") + names[page]).c_str(),
                                      [page] (benchmark::State& state) { timeEditorResizePaints (state, page); })
            ->Iterations (vdbench::resizeSteps)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);

    return true;
}();

[[gnu::noinline]] std::unique_ptr<VendaroEditor> openEditor (VendaroProcessor& processor)
{
    return std::make_unique<VendaroEditor> (processor);
}

/** Opening the editor: its construction and first layout at the stored window size (the
    pages' construction included), not its first paint. */
void BM_EditorOpen (benchmark::State& state)
{
    // One processor serves all eight iterations, so its construction and prepareToPlay stay out of
    // the times.
    EditorProcessor owner;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto editor = openEditor (owner.processor);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        // The time is already set, so closing is not counted, and the next iteration starts with
        // no editor open.
        editor.reset();
    }
}
BENCHMARK (BM_EditorOpen)->Iterations (8)->UseManualTime()->Unit (benchmark::kMillisecond);
}
