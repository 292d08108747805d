// How long a row click (the preview decodes the sound) and a host's state restore (sixteen
// pads and the sampler naming the sound) take for each hostile sound file of tests/hostile/
// and for large files of nothing: zeros under each sound extension, a FLAC or MP3 header
// followed by zeros, a FIFO. Each is timed once, from a cold start of the processor.
#include "BenchHelpers.h"

#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The pack folder the files lie in, removed when the program ends.
struct BenchFolder
{
    BenchFolder()
    {
        pack.createDirectory();
        // An empty JSON object, so the folder has a manifest but it lists no sounds.
        pack.getChildFile ("manifest.json").replaceWithText ("{}");
    }

    // Removes the parent, because the folder made for this process is one level above the pack.
    ~BenchFolder() { pack.getParentDirectory().deleteRecursively(); }

    const juce::File pack = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("vendaro-bench-hostile-" + juce::String ((int) ::getpid()))
                                .getChildFile ("Hostile Pack");
};

juce::File benchPack()
{
    static const BenchFolder folder;
    return folder.pack;
}

// A file of the given size whose first bytes are the head, the rest a hole of zeros.
juce::File sparseFile (const juce::String& name, const juce::MemoryBlock& head, juce::int64 size)
{
    const auto file = benchPack().getChildFile (name);

    // The name settles both the head and the size, so a file already there is used again: the row
    // click and the state restore of one name share it.
    if (! file.existsAsFile())
    {
        // The head must be written first, as this call replaces the whole file. truncate then
        // lengthens it, and the added part reads as zeros without being written out: a head of at
        // most 4096 bytes grows to 943,718,400.
        file.replaceWithData (head.getData(), head.getSize());
        ::truncate (file.getFullPathName().toRawUTF8(), (off_t) size);
    }

    return file;
}

// Loads the whole file, then cuts it. A shorter file keeps its own size, since growing the block
// would add bytes that were never read.
juce::MemoryBlock headOf (const juce::File& file, size_t bytes)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    block.setSize (juce::jmin (bytes, block.getSize()));
    return block;
}

juce::File hostileFile (const juce::String& name)
{
    const auto source = juce::File (VENDARO_SOURCE_DIR).getChildFile ("tests/hostile").getChildFile (name);
    const auto placed = benchPack().getChildFile (name);
    source.copyFileTo (placed);
    return placed;
}

juce::File benchFile (const juce::String& name)
{
    const auto seeds = juce::File (VENDARO_SOURCE_DIR).getChildFile ("fuzz/seeds");
    // The cast comes before the shift because 2 << 30 is 2,147,483,648, one more than a 32-bit int
    // holds.
    constexpr auto twoGB = (juce::int64) 2 << 30;

    if (name == "fifo.wav")
    {
        // A plain open of a FIFO for reading waits for a writer, and nothing here opens one. The
        // second benchmark of this name finds the FIFO in place, so mkfifo fails and the existing
        // one is used.
        const auto fifo = benchPack().getChildFile (name);
        ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
        return fifo;
    }

    if (name.startsWith ("zeros-2GB"))
        return sparseFile (name, {}, twoGB);

    if (name.startsWith ("zeros-900MB"))
        return sparseFile (name, {}, (juce::int64) 900 << 20);

    if (name == "flac-head-then-900MB-zeros.flac")
        return sparseFile (name, headOf (seeds.getChildFile ("FlacOpeningFuzz/stereo.flac"), 4096), (juce::int64) 900 << 20);

    if (name == "ogg-head-then-900MB-zeros.ogg")
        return sparseFile (name, headOf (seeds.getChildFile ("OggOpeningFuzz/stereo.ogg"), 4096), (juce::int64) 900 << 20);

    if (name == "mp3-head-then-900MB-zeros.mp3")
        return sparseFile (name, headOf (seeds.getChildFile ("Mp3OpeningFuzz/stereo.mp3"), 1024), (juce::int64) 900 << 20);

    // A name that matches no case above must be a file in tests/hostile.
    return hostileFile (name);
}

// Gives pads 0 to 15 and the sampler the same sound, then packs the XML into the binary form that
// JUCE processors exchange with hosts. Paths are put in unescaped, so they must hold no XML
// special characters for the text to parse.
juce::MemoryBlock stateNaming (const juce::File& sound)
{
    const auto pack = benchPack().getFullPathName();
    juce::String xml;
    xml << "<VendaroUI kitPack=\"" << pack << "\"><Kits><Kit pack=\"" << pack << "\">";

    for (int pad = 0; pad < 16; ++pad)
        xml << "<Pad index=\"" << pad << "\" id=\"x\" category=\"kick\" file=\"" << sound.getFullPathName() << "\"/>";

    xml << "</Kit></Kits><Sampler file=\"" << sound.getFullPathName() << "\" root=\"60\"/></VendaroUI>";

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

// The file, a new processor and the state block are prepared before the loop, so only the one call
// inside it is timed, up to its return.
void timeOnce (benchmark::State& state, const juce::String& name, bool restore)
{
    const auto file = benchFile (name);
    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto block = stateNaming (file);

    for (auto _ : state)
    {
        if (restore)
            processor.setStateInformation (block.getData(), (int) block.getSize());
        else
            benchmark::DoNotOptimize (processor.startPreview (file.getFullPathName(), 0.0, 0));
    }
}

// Registers two benchmarks for each of the 19 names, 38 in all. No file is made until a benchmark
// runs, and each lambda keeps its own copy of the name.
const bool registered = []
{
    for (const auto* name : { "aiff-ssnd-before-comm.aiff", "aiff-huge-frame.aiff", "mp3-intensity-stereo-index.mp3",
                              "flac-claims-2p30-frames.flac", "wav-smpl-loop-count.wav", "wav-cue-count.wav",
                              "zeros-2GB.flac", "zeros-2GB.mp3", "zeros-2GB.ogg", "zeros-2GB.aiff", "zeros-2GB.wav",
                              "zeros-900MB.flac", "zeros-900MB.mp3", "zeros-900MB.ogg", "zeros-900MB.aiff",
                              "flac-head-then-900MB-zeros.flac", "ogg-head-then-900MB-zeros.ogg", "mp3-head-then-900MB-zeros.mp3",
                              "fifo.wav" })
    {
        for (const auto restore : { false, true })
            benchmark::RegisterBenchmark ((juce::String (restore ? "BM_HostileStateRestore/" : "BM_HostileRowClick/") + name).toRawUTF8(),
                                          [name = juce::String (name), restore] (benchmark::State& state) { timeOnce (state, name, restore); })
                ->Iterations (1)->Unit (benchmark::kMillisecond);
    }

    return true;
}();
}
