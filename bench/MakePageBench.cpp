#include "BenchHelpers.h"

#include "engine/EngineClient.h"
#include "look/Drawing.h"
#include "look/LookAndFeel.h"
#include "pages/MakePanel.h"
#include "pages/MakeProgressView.h"
#include "processor/VendaroProcessor.h"

#include <cstdlib>

namespace
{
using vdbench::pageWidth, vdbench::pageHeight;

/** Points the program's folders at a temporary folder and the engine at a program that does
    not exist, before anything reads them, so that the page touches none of the user's files. */
const juce::File& benchFolders()
{
    static const juce::File root = [] {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vendaro-make-bench");
        folder.createDirectory();

        for (const auto& [name, child] : { std::pair<const char*, const char*> { "VENDARO_DATA_DIR", "data" },
                                           { "VENDARO_SUPPORT_DIR", "support" }, { "VENDARO_PACKS_DIR", "packs" },
                                           { "VENDARO_CACHE_DIR", "cache" }, { "VENDARO_ENGINE_EXE", "no-engine" } })
            ::setenv (name, folder.getChildFile (child).getFullPathName().toRawUTF8(), 1);

        return folder;
    }();
    return root;
}

/** A page at the editor's default page size in the editor's look. */
struct BenchPage
{
    vd::LookAndFeel look;
    VendaroProcessor processor;
    MakePanel page { processor };

    BenchPage()
    {
        page.setLookAndFeel (&look);
        page.setSize (pageWidth, pageHeight);
    }

    ~BenchPage() { page.setLookAndFeel (nullptr); }

    juce::Component& component() { return page; }
};

/** A page showing twelve tracks in its list: four stems of one song and eight whole tracks. */
struct PageWithTracks : BenchPage
{
    PageWithTracks()
    {
        juce::StringArray tracks;

        for (int i = 0; i < 12; ++i)
            tracks.add ("/music/Track " + juce::String (i) + (i < 4 ? " - Drums.wav" : ".wav"));

        page.addFiles (tracks);
    }
};

/** 500 songs of four stems each, in the order a folder walk might give them. */
juce::StringArray songStems()
{
    juce::StringArray paths;

    for (int song = 0; song < 500; ++song)
        for (const auto* stem : { "Drums", "Bass", "Other", "Vocals" })
            paths.add ("/music/album " + juce::String (song / 20) + "/Song " + juce::String (song) + " - " + stem + ".wav");

    return paths;
}

void BM_AddFiles (benchmark::State& state)
{
    benchFolders();
    BenchPage bench;
    const auto paths = songStems();

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.page.applyPackRequest ({});
        state.ResumeTiming();

        bench.page.addFiles (paths);
        benchmark::DoNotOptimize (bench.page.getTracks().size());
    }

    state.counters["tracks"] = (double) bench.page.getTracks().size();
}
BENCHMARK (BM_AddFiles)->Unit (benchmark::kMillisecond);

/** One whole-page paint with JUCE's software renderer: 0 the contents view with twelve
    tracks, 1 the page while a job is waiting to start (the progress view). */
void BM_PaintMakePage (benchmark::State& state)
{
    benchFolders();
    PageWithTracks bench;

    if (state.range (0) == 1)
    {
        bench.processor.engineClient.stopThread (4000);
        bench.processor.engineClient.submitJob (juce::var (new juce::DynamicObject()));
        bench.page.refreshFromJob();
    }

    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true, juce::SoftwareImageType());
    vdbench::warmUp (bench.page, image);

    for (auto _ : state)
        vdbench::paintWhole (bench.page, image);

    state.SetLabel (state.range (0) == 0 ? "contents" : "progress");
}
BENCHMARK (BM_PaintMakePage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_FirstPaintMake (benchmark::State& state)
{
    benchFolders();
    vdbench::timeFirstPaints (state, [] { return std::make_unique<PageWithTracks>(); });
}
BENCHMARK (BM_FirstPaintMake)->Name ("BM_FirstPaint/MAKE")->ArgName ("glyphs")->Arg (0)->Arg (1)->Iterations (8)
    ->UseManualTime()->Unit (benchmark::kMillisecond);

void BM_ResizePaintMake (benchmark::State& state)
{
    benchFolders();
    PageWithTracks bench;
    vdbench::timeResizePaints (state, bench.page);
}
BENCHMARK (BM_ResizePaintMake)->Name ("BM_ResizePaint/MAKE")->Iterations (vdbench::resizeSteps)->UseManualTime()
    ->Unit (benchmark::kMillisecond);

/** The progress view at its busiest, stems being separated with every meter lit, as one frame
    of a running job draws it: the moving parts over the still ones. */
void BM_PaintMakeProgressFrame (benchmark::State& state)
{
    benchFolders();
    MakeProgress progress;
    progress.job.state = "running";
    progress.job.stage = "Separating stems";
    progress.job.percent = 40.0;
    progress.job.tracks = 1;
    progress.job.name = "/music/Track 1.wav";
    progress.packName = "Track 1 Pack";
    progress.contentsArea = { 468, 18, 694, 616 };
    progress.contentsHeader = { 486, 34, 658, 30 };

    juce::Image still (juce::Image::ARGB, pageWidth, pageHeight, true, juce::SoftwareImageType());
    juce::Rectangle<int> timeArea;
    {
        juce::Graphics g (still);
        vd::drawPanel (g, progress.contentsArea.toFloat(), juce::Colour (0xff4ddbcc), true);
        timeArea = drawMakeProgressStill (g, progress);
    }

    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.drawImageAt (still, 0, 0);
        progress.phase += 1.0f / 30.0f;
        drawMakeProgressMoving (g, progress, timeArea);
    }
}
BENCHMARK (BM_PaintMakeProgressFrame)->Unit (benchmark::kMillisecond);
}
