#include "BenchHelpers.h"

#include "editor/LookAndFeel.h"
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
    for (const auto& [variable, child] : { std::pair { "VENDARO_DATA_DIR", "data" }, { "VENDARO_PACKS_DIR", "packs" } })
        setenv (variable, root.getChildFile (child).getFullPathName().toRawUTF8(), 1);

    const auto folder = root.getChildFile ("packs/Bench Pack");
    juce::MemoryOutputStream overview;

    for (int i = 0; i < 120; ++i)
    {
        const auto level = (int) (110.0 * std::abs (std::sin (i * 0.13)));
        overview.writeByte ((char) -level);
        overview.writeByte ((char) level);
    }

    const auto waveform = juce::Base64::toBase64 (overview.getData(), overview.getDataSize());
    juce::Array<juce::var> samples;
    juce::WavAudioFormat wav;

    for (const auto* category : { "kick", "snare_clap", "hat_closed", "hat_open", "perc", "fx", "vocal", "bass", "chord" })
    {
        for (int n = 1; n <= 4; ++n)
        {
            const auto id = juce::String (category) + "_0" + juce::String (n);
            const auto file = folder.getChildFile ("sounds/" + id + ".wav");
            file.getParentDirectory().createDirectory();

            juce::AudioBuffer<float> buffer (1, 4410);
            buffer.clear();

            if (auto stream = file.createOutputStream())
                if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0) })
                {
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

// The whole KIT page at the editor's default size: a full kit, a selected pad and a list of
// candidates, drawn with JUCE's software renderer.
static void BM_PaintKitPage (benchmark::State& state)
{
    const auto root = juce::File::createTempFile ("kit-bench");
    const auto pack = makeBenchPack (root);

    vd::LookAndFeel lookAndFeel;
    VendaroProcessor processor;
    processor.state.setProperty ("lastPack", pack.getFullPathName(), nullptr);

    {
        KitPanel page (processor);
        page.setLookAndFeel (&lookAndFeel);
        page.setSize (1180, 652);
        page.setVisible (true);
        page.selectPad (4);
        page.getCategoryBox().setSelectedId (1, juce::sendNotificationSync);

        juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            page.paintEntireComponent (g, true);
        }

        state.counters["candidates"] = page.getNumRows();
    }

    root.deleteRecursively();
}
BENCHMARK (BM_PaintKitPage)->Unit (benchmark::kMillisecond);
