/*
 * Measures vd::parseJsonSafely on one large generated manifest and sets its time beside that of
 * JUCE's parser. The text is built once, on first use, before the timed loop starts. Each pass
 * then parses it with both readers, the second while the benchmark's clock is paused, and the two
 * running totals give the percentage counter.
 */
#include "BenchHelpers.h"

#include "packs/SafeJson.h"

#include <chrono>

namespace
{
// A pack manifest with enough samples to fill about 60 MiB.
const juce::String& largeManifest()
{
    static const juce::String text = []
    {
        constexpr size_t targetBytes = (size_t) 60 << 20;
        juce::MemoryOutputStream out (targetBytes + 4096);
        out << "{\"format\": \"vendaro-pack\", \"version\": 1, \"name\": \"Night Drive Pack\", \"samples\": [";

        // The size is tested before each entry, so the text can pass the target by part of one
        // entry and the closing brackets. The 4096 spare bytes take that up without the stream
        // having to grow.
        for (int i = 0; out.getDataSize() < targetBytes; ++i)
        {
            out << (i > 0 ? ", " : "") << "{\"file\": \"drum_loop/Night Drive - drum loop " << i
                << ".wav\", \"category\": \"drum_loop\", \"stem\": \"drums\", \"bpm\": 122.5, \"key\": \"F#m\","
                   " \"bars\": 2, \"duration\": 3.918367, \"source\": \"Night Drive (final mix) [v2].wav\","
                   " \"tags\": [\"punchy\", \"dry\", \"it's {busy}\"], \"peaks\": [0.12, 0.5, 0.93, 0.41, 0.07, 0.66]}";
        }

        out << "]}";
        return out.toUTF8();
    }();

    return text;
}
}

// The guarded parse of a large manifest; "vs_juce_%" is its time against juce::JSON::parse of the same text.
static void BM_ParseJsonSafely (benchmark::State& state)
{
    const auto& text = largeManifest();
    std::chrono::duration<double> guarded { 0.0 }, juceParse { 0.0 };

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto parsed = vd::parseJsonSafely (text);
        const auto middle = std::chrono::steady_clock::now();

        // JUCE's own parser, for comparison only: outside the benchmark's time.
        state.PauseTiming();
        const auto juceStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (juce::JSON::parse (text));
        const auto end = std::chrono::steady_clock::now();
        state.ResumeTiming();

        if (parsed.isVoid())
            state.SkipWithError ("the manifest did not parse");

        guarded += middle - start;
        juceParse += end - juceStart;
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    state.counters["MiB"] = (double) text.getNumBytesAsUTF8() / (1 << 20);
    // A value of 100 means equal time; 250 means the guarded parse took two and a half times as
    // long.
    state.counters["vs_juce_%"] = 100.0 * guarded.count() / juceParse.count();
}
BENCHMARK (BM_ParseJsonSafely)->Unit (benchmark::kMillisecond)->Iterations (5);
