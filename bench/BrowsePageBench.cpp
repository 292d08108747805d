/*
 * Times filtering, opening and painting the BROWSE page, with a manifest made up on disk as its
 * input. Each benchmark first writes its pack, which also creates the temporary folders and sets
 * the environment variables, and only then builds a page with its own processor. The paint
 * benchmarks start a preview and run some audio through the processor, so that the page is drawn
 * in mid-playback. Their timing loops come from the shared bench helpers.
 */
#include "BenchHelpers.h"

#include "look/Categories.h"
#include "look/LookAndFeel.h"
#include "pages/BrowserPanel.h"
#include "processor/VendaroProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// Two bytes, a negative and a positive level, for each of 200 points.
constexpr int overviewBytes = 400;
// With 13 entries against four tracks, every pairing of key and track turns up within 52 sounds.
const char* const keys[] = { "C", "C#m", "D", "Ebm", "E", "F", "F#m", "G", "Abm", "A", "Bbm", "B", "" };

/** The program's folders in a temporary folder, removed when the benchmark program ends. */
struct BenchFolders
{
    // The process id keeps two runs at the same time out of each other's folders.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vendaro-bench-browse-" + juce::String ((int) getpid()));

    BenchFolders()
    {
        // Only the first element names std::pair: the list's element type is deduced from it, and
        // the other braces convert to that type.
        for (const auto& [variable, folder] : { std::pair { "VENDARO_PACKS_DIR", "packs" }, { "VENDARO_DATA_DIR", "data" },
                                                { "VENDARO_SUPPORT_DIR", "support" }, { "VENDARO_CACHE_DIR", "cache" } })
        {
            const auto path = root.getChildFile (folder);
            path.createDirectory();
            // The 1 replaces a value inherited from the shell, which would otherwise stay in
            // force.
            setenv (variable, path.getFullPathName().toRawUTF8(), 1);
        }
    }

    ~BenchFolders() { root.deleteRecursively(); }

    juce::File packs() const { return root.getChildFile ("packs"); }
};

BenchFolders& benchFolders()
{
    // Built on the first call. That call comes from writePack, whose result every Page needs, so
    // the variables are set before a processor exists.
    static BenchFolders folders;
    return folders;
}

juce::String overview()
{
    char bytes[overviewBytes];

    for (int i = 0; i < overviewBytes / 2; ++i)
    {
        // Levels run from 10 to 119, so both signs fit a signed char: point 1 gives 63 and point 3
        // gives 10 + 159 % 110 = 59.
        const auto level = (char) (10 + (i * 53) % 110);
        bytes[2 * i] = (char) -level;
        bytes[2 * i + 1] = level;
    }

    // The 400 bytes become 536 characters, none of which needs escaping in JSON.
    return juce::Base64::toBase64 (bytes, sizeof (bytes));
}

/** A pack of count sounds of every category, key and four tracks, with waveforms. */
juce::File writePack (const juce::String& name, int count)
{
    // Writes the manifest alone; the sound files it lists are not created here.
    const auto folder = benchFolders().packs().getChildFile (name);
    folder.createDirectory();
    const auto waveform = overview();

    juce::MemoryOutputStream out;
    out << "{ \"format\": \"vendaro-pack\", \"created\": \"2024-01-01\", \"tracks\": [";

    for (int t = 0; t < 4; ++t)
        out << (t > 0 ? ", " : "") << "{ \"file\": \"/music/Track_" << t << ".wav\" }";

    out << "], \"samples\": [\n";

    for (int i = 0; i < count; ++i)
    {
        const juce::String category = vd::soundCategories[(size_t) i % vd::soundCategories.size()].id;
        // The id's ending decides the section, bars and bpm together, so that they agree within a
        // sound.
        const auto loop = category.endsWith ("_loop");
        // Sound 5, for example, gets Track_1, key F and 300 + 39595 % 8000 = 7895 ms. The product
        // i * 7919 stays within an int up to about 271,000 sounds.
        out << (i > 0 ? ",\n" : "") << "{ \"id\": \"s" << i << "\", \"category\": \"" << category << "\", \"section\": \""
            << (loop ? "loop" : "oneshot") << "\", \"subkind\": \"\", \"source\": \"/music/Track_" << (i % 4)
            << ".wav\", \"key\": \"" << keys[i % (int) std::size (keys)] << "\", \"note\": \"\", \"chord\": \"\", \"file\": \""
            << category << "/" << category << " " << i << ".wav\", \"length_ms\": " << (300 + (i * 7919) % 8000)
            << ", \"bars\": " << (loop ? 2 : 0) << ", \"bpm\": " << (loop ? 120 : 0) << ", \"waveform\": \"" << waveform << "\" }";
    }

    out << "\n] }\n";
    folder.getChildFile ("manifest.json").replaceWithText (out.toString());
    return folder;
}

void writeWav (const juce::File& file)
{
    // The category's folder does not exist yet, as writePack makes only the pack's own.
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (2, 44100 * 4);

    // The left sample is set first because the right one is copied from it.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f)), buffer.setSample (1, i, buffer.getSample (0, i));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A processor and a BROWSE page of the editor's default size, drawn in the program's look. */
struct Page
{
    // Members are destroyed in reverse order: the page goes before the processor it refers to, and
    // the look goes last.
    vd::LookAndFeel lookAndFeel;
    VendaroProcessor processor;
    BrowserPanel page { processor };

    explicit Page (const juce::File& folder)
    {
        processor.prepareToPlay (44100.0, 512);
        page.setLookAndFeel (&lookAndFeel);
        page.setSize (1180, 652);
        page.openPack (folder);
    }

    // JUCE requires that no component still uses a LookAndFeel when it is deleted.
    ~Page() { page.setLookAndFeel (nullptr); }
};

void BM_ApplyFilter (benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the manifest is written once.
    static const auto folder = writePack ("Twenty thousand", 20000);
    Page p (folder);
    p.page.getSortBox().setSelectedId (3, juce::dontSendNotification);
    p.page.getSearchField().setText ("loop track", false);

    for (auto _ : state)
    {
        p.page.applyFilter();
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize (p.page.getVisibleSounds().data());
    }

    state.counters["visible"] = (double) p.page.getVisibleSounds().size();
}
BENCHMARK (BM_ApplyFilter)->Unit (benchmark::kMillisecond);

void BM_OpenPack (benchmark::State& state)
{
    static const auto folder = writePack ("Eleven fifty-two", 1152);
    Page p (folder);

    // The constructor has already opened this pack, so the loop times opening it again.
    for (auto _ : state)
        p.page.openPack (folder);

    state.counters["sounds"] = (double) p.page.getVisibleSounds().size();
}
BENCHMARK (BM_OpenPack)->Unit (benchmark::kMillisecond);

/** The BROWSE page with a pack of twelve sounds, the third of which plays. */
struct PlayingPage : Page
{
    // pack() has to be static: it supplies the base class's argument before this object is
    // constructed.
    PlayingPage() : Page (pack())
    {
        const auto* playing = page.soundAtRow (2);
        writeWav (playing->file);
        page.playPreview (*playing);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        // Twenty blocks of 512 frames play about 0.23 s of the four-second tone, which leaves the
        // preview well short of its end.
        for (int i = 0; i < 20; ++i)
            processor.processBlock (block, midi);
    }

    static const juce::File& pack()
    {
        static const auto folder = writePack ("Twelve", 12);
        return folder;
    }

    juce::Component& component() { return page; }
};

void BM_PaintBrowsePage (benchmark::State& state)
{
    PlayingPage p;
    juce::Image image (juce::Image::ARGB, vdbench::pageWidth, vdbench::pageHeight, true, juce::SoftwareImageType());
    vdbench::warmUp (p.page, image);

    // Each frame is a timer tick, which marks what playback changes, and then the paint.
    for (auto _ : state)
    {
        p.page.timerTick (juce::Time::getMillisecondCounter());
        vdbench::paintWhole (p.page, image);
    }

    // Tells whether the preview was still on after the last frame; 0 means that the figures
    // include an idle page.
    state.counters["playing"] = p.processor.previewPlaying.load() ? 1.0 : 0.0;
}
BENCHMARK (BM_PaintBrowsePage)->Unit (benchmark::kMillisecond);

void BM_FirstPaintBrowse (benchmark::State& state)
{
    vdbench::timeFirstPaints (state, [] { return std::make_unique<PlayingPage>(); });
}
// The count is fixed because the library would otherwise choose it from the timed paints alone,
// however long the untimed building of each page takes.
BENCHMARK (BM_FirstPaintBrowse)->Name ("BM_FirstPaint/BROWSE")->ArgName ("glyphs")->Arg (0)->Arg (1)->Iterations (8)
    ->UseManualTime()->Unit (benchmark::kMillisecond);

void BM_ResizePaintBrowse (benchmark::State& state)
{
    PlayingPage p;
    vdbench::timeResizePaints (state, p.page);
}
// One iteration for each step, from a page of 1000 x 552 to one of 1600 x 892; with fewer, the
// last step would not be reached and largest_frame_ms would stay 0.
BENCHMARK (BM_ResizePaintBrowse)->Name ("BM_ResizePaint/BROWSE")->Iterations (vdbench::resizeSteps)->UseManualTime()
    ->Unit (benchmark::kMillisecond);
}
