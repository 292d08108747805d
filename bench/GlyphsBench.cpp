#include "BenchHelpers.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Fonts.h"
#include "packs/Settings.h"
#include "processor/VendaroProcessor.h"
#include "window/VendaroEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int editorWidth = 1180, editorHeight = 760;
const char* const pageNames[] = { "MAKE", "BROWSE", "KIT", "SAMPLER" };

/** Sound names as users give them: Japanese, Chinese, accented and plain. */
const char* const soundNames[] = {
    "\xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf\xe3\x81\xae\xe9\x9f\xb3",             // キックの音
    "Closed hat",
    "\xe5\xa4\x9c Drive",                                                       // 夜 Drive
    "Caf\xc3\xa9 Se\xc3\xb1or",                                                 // Café Señor
    "\xe6\xb7\xb1\xe5\xa4\x9c\xe3\x81\xae\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9", // 深夜のベース
    "\xe9\xbc\x93\xe7\x82\xb9\xe5\xbe\xaa\xe7\x8e\xaf",                         // 鼓点循环
};

/** The program's folders in a temporary folder, with a pack whose name is Japanese: two sounds
    of every category, each with its file. Removed when the benchmark program ends. */
struct FreshRun
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vendaro-bench-glyphs-" + juce::String ((int) getpid()));
    juce::File pack;

    FreshRun()
    {
        for (const auto& [variable, folder] : { std::pair { "VENDARO_PACKS_DIR", "packs" }, { "VENDARO_DATA_DIR", "data" },
                                                { "VENDARO_SUPPORT_DIR", "support" }, { "VENDARO_CACHE_DIR", "cache" } })
        {
            const auto path = root.getChildFile (folder);
            path.createDirectory();
            setenv (variable, path.getFullPathName().toRawUTF8(), 1);
        }

        vd::writeSettings ({ { "autoUpdateCheck", "0" } });
        pack = writePack (root.getChildFile ("packs").getChildFile (
            juce::CharPointer_UTF8 ("\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xae\xe5\xa4\x9c \xe3\x82\xbb\xe3\x83\x83\xe3\x82\xb7\xe3\x83\xa7\xe3\x83\xb3"))); // 東京の夜 セッション
    }

    ~FreshRun() { root.deleteRecursively(); }

    static juce::File writePack (const juce::File& folder)
    {
        juce::Array<juce::var> samples;
        int index = 0;

        for (const auto& category : vd::soundCategories)
            for (int n = 1; n <= 2; ++n, ++index)
            {
                const auto loop = category.group == 1;
                const auto file = juce::String (category.id) + "/" + juce::String::fromUTF8 (soundNames[index % (int) std::size (soundNames)])
                                  + " " + juce::String (n) + ".wav";
                writeWav (folder.getChildFile (file));

                auto* sample = new juce::DynamicObject();
                sample->setProperty ("id", "s" + juce::String (index));
                sample->setProperty ("category", category.id);
                sample->setProperty ("section", loop ? "loop" : "oneshot");
                sample->setProperty ("source", "/music/Track.wav");
                sample->setProperty ("key", loop ? "A minor" : "");
                sample->setProperty ("file", file);
                sample->setProperty ("length_ms", loop ? 4000 : 300);
                sample->setProperty ("bars", loop ? 2 : 0);
                sample->setProperty ("bpm", loop ? 120 : 0);
                samples.add (juce::var (sample));
            }

        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("format", "vendaro-pack");
        manifest->setProperty ("created", "2024-01-01");
        manifest->setProperty ("samples", samples);
        folder.getChildFile ("manifest.json").replaceWithText (juce::JSON::toString (juce::var (manifest)));
        return folder;
    }

    static void writeWav (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 4410);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f));

        juce::WavAudioFormat wav;

        if (auto stream = file.createOutputStream())
            if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0) })
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            }
    }
};

const FreshRun& freshRun()
{
    static const FreshRun run;
    return run;
}

/** The editor as the program opens it on a page, with the pack open. */
struct OpenedEditor
{
    VendaroProcessor processor;
    std::unique_ptr<VendaroEditor> editor;

    explicit OpenedEditor (int page)
    {
        processor.state.setProperty ("lastPack", freshRun().pack.getFullPathName(), nullptr);
        processor.state.setProperty ("page", page, nullptr);
        processor.prepareToPlay (44100.0, 512);
        editor = std::make_unique<VendaroEditor> (processor);
        editor->setSize (editorWidth, editorHeight);
        editor->setVisible (true);
    }
};

// Apart so that a profile shows what building the editor and its first paint each cost.
[[gnu::noinline]] std::unique_ptr<OpenedEditor> openEditor (int page)
{
    return std::make_unique<OpenedEditor> (page);
}

[[gnu::noinline]] void paintFirstFrame (juce::Component& editor, juce::Image& image)
{
    vdbench::paintWhole (editor, image);
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The first paint of the program: each iteration drops the typefaces (their loaded glyphs
    with them) and every paint cache, opens the editor on the page in the language given by the
    argument and times its first whole paint. "open_ms" is the time to open the editor, whose
    layout measures texts too. */
void BM_FreshFacesFirstPaint (benchmark::State& state, int page)
{
    freshRun();
    vd::setLanguageIndex ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType());
    double openSeconds = 0.0;

    for (auto _ : state)
    {
        vd::forgetTypefaces();
        vdbench::emptyPaintCaches (true);

        const auto opening = std::chrono::steady_clock::now();
        auto opened = openEditor (page);
        openSeconds += secondsSince (opening);

        const auto start = std::chrono::steady_clock::now();
        paintFirstFrame (*opened->editor, image);
        state.SetIterationTime (secondsSince (start));
    }

    state.counters["open_ms"] = 1000.0 * openSeconds / (double) state.iterations();
    vd::setLanguageIndex (0);
}

const bool registered = []
{
    for (int page = 0; page < 4; ++page)
        benchmark::RegisterBenchmark ((juce::String ("BM_FreshFacesFirstPaint/") + pageNames[page]).toRawUTF8(),
                                      [page] (benchmark::State& state) { BM_FreshFacesFirstPaint (state, page); })
            ->ArgName ("language")->Arg (0)->Arg (3)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);

    return true;
}();
}
