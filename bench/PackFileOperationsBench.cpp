/*
 * Times two steps of exporting sounds: making the names in a list unique, and zipping a set of WAV
 * files. The first works on made-up paths in memory and touches no files. The second writes its
 * own input to a folder named after the process id, zips it a fixed number of times and deletes
 * the folder.
 */
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "packs/PackFileOperations.h"

#include <unistd.h>

// 10,000 names as a pack's export list holds them: mostly distinct, a few repeated.
static void BM_MakeNamesUnique (benchmark::State& state)
{
    const auto distinctNames = (int) state.range (0);
    vd::ExportList names;

    for (int i = 0; i < 10000; ++i)
    {
        // The remainder sets how often names repeat: with 100 distinct names, entries 50, 150 and
        // 250 are all "kick 50.wav". The argument must not be zero.
        const auto name = "oneshots/kick " + juce::String (i % distinctNames) + ".wav";
        names.push_back ({ "/packs/Drums/" + name, name, juce::File ("/packs/Drums") });
    }

    for (auto _ : state)
    {
        // makeNamesUnique works on the list in place, so each pass needs a fresh copy with the
        // repeats still in it. The copy is part of the measured time.
        auto list = names;
        vd::makeNamesUnique (list);
        benchmark::DoNotOptimize (list.data());
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) names.size());
}
BENCHMARK (BM_MakeNamesUnique)->ArgName ("distinct")->Arg (10000)->Arg (100)->Arg (1)->Unit (benchmark::kMillisecond);

// 512 MB of WAV files (64 of 8 MB) zipped into the same temporary folder.
static void BM_ZipSounds (benchmark::State& state)
{
    constexpr int fileCount = 64;
    // A 16-bit stereo frame takes 4 bytes, so 8,388,608 bytes are 2,097,152 frames. The WAV header
    // comes on top.
    constexpr int fileBytes = 8 * 1024 * 1024;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vendaro-bench-zip-" + juce::String ((int) getpid()));
    const auto pack = folder.getChildFile ("Drums");
    pack.createDirectory();

    // 16-bit stereo noise: 8 MB of samples in each file.
    juce::AudioBuffer<float> noise (2, fileBytes / 4);
    // A fixed seed gives the same noise, and so the same input to compress, on every run.
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    juce::WavAudioFormat wav;
    vd::ExportList list;

    for (int i = 0; i < fileCount; ++i)
    {
        const auto file = pack.getChildFile ("loop " + juce::String (i) + ".wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
        // Destroying the writer completes the WAV header and closes the file before its path joins
        // the list.
        writer.reset();
        list.push_back ({ file.getFullPathName(), file.getFileName(), pack });
    }

    for (auto _ : state)
    {
        juce::String archive;
        const auto result = vd::zipSounds (list, "Drums", folder.getChildFile ("Drums.zip"), archive);

        // SkipWithError records the failure but does not leave the function, so the folder below
        // is still deleted.
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }

    // Counts uncompressed input, 536,870,912 bytes per iteration, not the size of the archive.
    state.SetBytesProcessed (state.iterations() * (int64_t) fileCount * fileBytes);
    folder.deleteRecursively();
}
// Real time bases the rate on the wall clock, so waiting for the disk counts as well.
BENCHMARK (BM_ZipSounds)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
