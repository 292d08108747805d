/*
 * Times the listing of a folder of packs in two states: all manifests newly stamped, and nothing
 * changed. Both benchmarks share one generated set, which holds manifests but no sound files. It
 * is written on first use and deleted at program exit. The cold case moves every modification time
 * forward before each listing, while the repeated case lists once untimed and then measures
 * further listings.
 */
#include "BenchHelpers.h"

#include "packs/PackList.h"

#include <unistd.h>

namespace
{
constexpr int packCount = 300;
// A multiple of the 18 categories, so each category gets 64 sounds in a pack.
constexpr int soundsPerPack = 1152;
constexpr int overviewBytes = 256;

const char* const categories[] = { "kick", "snare_clap", "hat_closed", "hat_open", "perc", "bass", "chord", "vocal",
                                   "drum_loop", "top_loop", "perc_loop", "bass_loop", "chord_loop", "pad_loop",
                                   "vocal_loop", "fx", "fx_loop", "texture_loop" };

// Builds the JSON by hand and escapes nothing, so the overview must hold no quotes or backslashes;
// Base64 text meets that. Its 256 bytes become 344 characters, so the waveforms alone add about
// 396,000 characters to a manifest.
juce::String manifestText (int packIndex, const juce::String& overview)
{
    juce::MemoryOutputStream out;
    // The month cycles through 01 to 12: pack 13 gives 1 + 1 and is padded to "02".
    out << "{\r\n  \"format\": \"vendaro-pack\",\r\n  \"id\": \"pack-" << packIndex << "\",\r\n"
        << "  \"created\": \"2024-" << juce::String (1 + packIndex % 12).paddedLeft ('0', 2) << "-01T10:00:00.000Z\",\r\n"
        << "  \"name\": \"Pack " << packIndex << "\",\r\n  \"bars\": 4,\r\n  \"quality\": \"fast\",\r\n  \"samples\": [\r\n";

    // Every entry but the last, i = 1151, ends in a comma, since JSON allows none before the
    // closing bracket.
    for (int i = 0; i < soundsPerPack; ++i)
    {
        // The suffix of the category decides the section: "fx" becomes a oneshot and "fx_loop" a
        // loop.
        const juce::String category = categories[i % (int) std::size (categories)];
        out << "    { \"id\": \"s" << i << "\", \"category\": \"" << category << "\", \"section\": \""
            << (category.endsWith ("_loop") ? "loop" : "oneshot") << "\", \"kind\": \"k\", \"subkind\": \"s\","
            << " \"source\": \"Track " << (i % 4) << "\", \"key\": \"A minor\", \"note\": \"\", \"chord\": \"\","
            << " \"file\": \"" << category << "/" << category << "_" << i << ".wav\", \"length_ms\": 1500,"
            << " \"bars\": 2, \"bpm\": 120.0, \"waveform\": \"" << overview << "\" }"
            << (i + 1 < soundsPerPack ? ",\r\n" : "\r\n");
    }

    out << "  ]\r\n}\r\n";
    return out.toString();
}

/** 300 generated packs in a temporary folder, removed when the benchmark program ends. */
struct GeneratedPacks
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vendaro-bench-packs-" + juce::String ((int) getpid()));

    GeneratedPacks()
    {
        char bytes[overviewBytes];

        // Even places hold negative values and odd places positive ones: 10 gives -5 and 11 gives
        // 5. The last pair is -127 and 127, which still fits a signed byte.
        for (int i = 0; i < overviewBytes; ++i)
            bytes[i] = (char) (i % 2 == 0 ? -i / 2 : i / 2);

        const auto overview = juce::Base64::toBase64 (bytes, sizeof (bytes));

        for (int p = 0; p < packCount; ++p)
        {
            const auto folder = root.getChildFile ("Pack " + juce::String (p));
            folder.createDirectory();
            folder.getChildFile ("manifest.json").replaceWithText (manifestText (p, overview));
        }
    }

    ~GeneratedPacks() { root.deleteRecursively(); }

    /** Gives every manifest a new modification time, so that the next listing reads them all. */
    void touchAll (int generation) const
    {
        // JUCE counts months from 0, so this is 1 January 2020 plus one second per generation.
        // Whole seconds keep the stamps distinct on file systems that store no fractions.
        const auto time = juce::Time (2020, 0, 1, 0, 0) + juce::RelativeTime::seconds (generation);

        for (int p = 0; p < packCount; ++p)
            root.getChildFile ("Pack " + juce::String (p) + "/manifest.json").setLastModificationTime (time);
    }
};

GeneratedPacks& generatedPacks()
{
    // The first call writes all 300 manifests, so callers make it before their timed loop.
    static GeneratedPacks packs;
    return packs;
}
}

// Every manifest changed since the last listing: the list parses all 300 manifests.
static void BM_ListPacks_Cold (benchmark::State& state)
{
    const auto& packs = generatedPacks();
    const juce::StringArray folders { packs.root.getFullPathName() };
    int generation = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // Setting 300 file times is kept out of the result by the paused timer.
        packs.touchAll (++generation);
        state.ResumeTiming();

        const auto list = vd::listPacksIn (folders);
        benchmark::DoNotOptimize (list.size());
    }
}
BENCHMARK (BM_ListPacks_Cold)->Unit (benchmark::kMillisecond)->Iterations (3);

// Nothing changed since the last listing: the list answers from the entries it kept.
static void BM_ListPacks_Repeated (benchmark::State& state)
{
    const juce::StringArray folders { generatedPacks().root.getFullPathName() };
    // Without this untimed listing, the first measured pass could be one that has to read the
    // manifests.
    vd::listPacksIn (folders);

    for (auto _ : state)
    {
        const auto list = vd::listPacksIn (folders);
        benchmark::DoNotOptimize (list.size());
    }
}
BENCHMARK (BM_ListPacks_Repeated)->Unit (benchmark::kMillisecond);
