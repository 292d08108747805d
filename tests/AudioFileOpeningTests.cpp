#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/AudioFileOpening.h"

#include <sys/stat.h>

namespace
{
struct Chunk
{
    const char* id;
    juce::MemoryBlock body;
    juce::int64 claimedSize = -1;  // the size its header gives; the body's own size when negative
};

juce::MemoryBlock littleEndian (std::initializer_list<juce::uint32> words)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);

    for (auto word : words)
        out.writeInt ((int) word);

    return block;
}

juce::MemoryBlock joined (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}

// 16-bit mono PCM at 8 kHz.
Chunk formatChunk()
{
    return { "fmt ", littleEndian ({ 0x00010001u, 8000u, 16000u, 0x00100002u }) };
}

Chunk dataChunk (int frames, juce::int64 claimedSize = -1)
{
    juce::MemoryBlock samples ((size_t) frames * 2, true);

    for (int i = 0; i < frames; ++i)
        static_cast<juce::int16*> (samples.getData())[i] = 8192;

    return { "data", samples, claimedSize };
}

juce::MemoryBlock wavBytes (const std::vector<Chunk>& chunks, const char* riff = "RIFF")
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    for (const auto& chunk : chunks)
    {
        body.write (chunk.id, 4);
        body.writeInt ((int) (juce::uint32) (chunk.claimedSize >= 0 ? chunk.claimedSize : (juce::int64) chunk.body.getSize()));
        body.write (chunk.body.getData(), chunk.body.getSize());

        if (chunk.body.getSize() % 2 != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write (riff, 4);
    file.writeInt ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

// A smpl chunk holding one loop and counting the given number.
juce::MemoryBlock smplBody (juce::uint32 loops)
{
    return joined (joined (juce::MemoryBlock (28, true), littleEndian ({ loops, 0u })), juce::MemoryBlock (24, true));
}

juce::File folder()
{
    return vdtest::testRoot().getChildFile ("audio-opening");
}

juce::File fileWith (const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder().createDirectory();
    const auto file = folder().getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

}

TEST (AudioFileOpening, OpensWhatAFileHoldsAndRefusesCountsBeyondIt)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 frames;  // -1: refused
    };

    const Case cases[] = {
        { "a plain file", wavBytes ({ formatChunk(), dataChunk (100) }), 100 },
        { "a data chunk claiming far more than the file", wavBytes ({ formatChunk(), dataChunk (100, 0xfffffff0) }), 100 },
        { "a data chunk claiming a little more", wavBytes ({ formatChunk(), dataChunk (100, 300) }), 100 },
        { "one loop that fits its smpl chunk", wavBytes ({ formatChunk(), { "smpl", smplBody (1) }, dataChunk (10) }), 10 },
        { "a smpl chunk counting more loops than it holds",
          wavBytes ({ formatChunk(), { "smpl", smplBody (2) }, dataChunk (10) }), -1 },
        { "a cue chunk counting more points than it holds", wavBytes ({ formatChunk(), { "cue ", littleEndian ({ 0x7fffffffu }) }, dataChunk (10) }), -1 },
        { "a cue chunk whose points fit", wavBytes ({ formatChunk(), { "cue ", joined (littleEndian ({ 1u }), juce::MemoryBlock (24, true)) }, dataChunk (10) }), 10 },
        { "a chunk larger than the file", wavBytes ({ formatChunk(), { "bext", juce::MemoryBlock (8, true), 0x7ffffff0 } }), -1 },
        { "a short inst chunk", wavBytes ({ formatChunk(), { "inst", juce::MemoryBlock (3, true) }, dataChunk (10) }), -1 },
        { "a labl entry shorter than its identifier",
          wavBytes ({ formatChunk(), { "LIST", joined (juce::MemoryBlock ("adtllabl", 8), littleEndian ({ 2u, 0u })) }, dataChunk (10) }), -1 },
        { "an adtl entry running past its LIST chunk",
          wavBytes ({ formatChunk(), { "LIST", joined (juce::MemoryBlock ("adtlltxt", 8), littleEndian ({ 400u, 0u })) }, dataChunk (10) }), -1 },
        { "data before its format", wavBytes ({ dataChunk (10), formatChunk() }), -1 },
        { "a second format after the data", wavBytes ({ formatChunk(), dataChunk (10), formatChunk() }), -1 },
        { "12-bit samples", wavBytes ({ { "fmt ", littleEndian ({ 0x00010001u, 8000u, 16000u, 0x000c0002u }) }, dataChunk (10) }), -1 },
        { "a frame larger than JUCE reads at a time",
          wavBytes ({ { "fmt ", littleEndian ({ 0x0b410001u, 8000u, 16000u, 0x00100002u }) }, dataChunk (10) }), -1 },
        { "no data chunk", wavBytes ({ formatChunk() }), -1 },
        { "an iXML chunk that JUCE's XML parser never finishes",
          wavBytes ({ formatChunk(), { "iXML", juce::MemoryBlock ("<a><?x?>b</a>", 13) }, dataChunk (10) }), 10 },
        { "an axml chunk ending in a cut character reference", wavBytes ({ formatChunk(), dataChunk (10), { "axml", juce::MemoryBlock ("<a>&#x", 6) } }), 10 },
        { "bytes after the RIFF chunk", joined (wavBytes ({ formatChunk(), dataChunk (10) }), juce::MemoryBlock ("ID3\x03junkjunk", 11)), 10 },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int index = 0;

    for (const auto& c : cases)
    {
        const auto file = fileWith ("case" + juce::String (index++) + ".wav", c.bytes);
        const auto reader = vd::openAudioFile (file, formats);

        if (c.frames < 0)
        {
            EXPECT_EQ (reader, nullptr) << c.name;
            continue;
        }

        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, c.frames) << c.name;

        juce::AudioBuffer<float> buffer (1, (int) c.frames);
        ASSERT_TRUE (reader->read (&buffer, 0, (int) c.frames, 0, true, false)) << c.name;
        EXPECT_FLOAT_EQ (buffer.getSample (0, (int) c.frames - 1), 0.25f) << c.name;
    }

    folder().deleteRecursively();
}

TEST (AudioFileOpening, TheExtensionPicksTheFormatAndWhatIsNotARegularFileDoesNotOpen)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    folder().createDirectory();

    const auto aiff = folder().getChildFile ("sound.aiff");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (aiff.createOutputStream().release(),
                                                                                                  44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> silence (1, 50);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 50);
    }

    const auto reader = vd::openAudioFile (aiff, formats);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 50);

    const auto misnamed = folder().getChildFile ("aiff inside.wav");
    ASSERT_TRUE (aiff.copyFileTo (misnamed));
    EXPECT_EQ (vd::openAudioFile (misnamed, formats), nullptr) << "a .wav is read as WAV only";

    const auto fifo = folder().getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { fifo, folder(), folder().getChildFile ("missing.wav"), juce::File() })
        EXPECT_EQ (vd::openAudioFile (file, formats), nullptr) << file.getFullPathName();

    folder().deleteRecursively();
}
