/*
 * Builds WAV files chunk by chunk, and AIFF, FLAC and Ogg files through JUCE's writers, then
 * checks which of them vd::openAudioFile accepts and what length and samples come out. The
 * builders nest, so a case is one expression: chunks become bytes in wavBytes, bytes become a file
 * in fileWith, and the file goes to the opener. vd::readAudio then decodes some of the opened
 * readers, and vd::copySoundFile has to turn down the same special files as the opener. The tests
 * share one folder on disk and delete it at their end, because mkfifo fails on a path that already
 * exists.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A RIFF chunk before it is written out. The claimed size is kept apart from the body so that a
// case can give a header that disagrees with the bytes behind it.
struct Chunk
{
    // Needs four characters: wavBytes copies four bytes without looking for a terminator, so short
    // names are padded, as in "fmt " and "cue ".
    const char* id;
    juce::MemoryBlock body;
    juce::int64 claimedSize = -1;  // the size its header gives; the body's own size when negative
};

// JUCE's writeInt puts the low byte first, so two 16-bit fields can share a word if the one that
// comes first in the file sits in the low half.
juce::MemoryBlock littleEndian (std::initializer_list<juce::uint32> words)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);

    for (auto word : words)
        out.writeInt ((int) word);

    return block;
}

// The first block is taken by value, so the caller's block stays as it was and calls can be
// nested.
juce::MemoryBlock joined (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}

// 16-bit mono PCM at 8 kHz.
Chunk formatChunk()
{
    // The first word holds format 1 (PCM) in its low half and 1 channel in its high half. Then
    // come 8000 frames a second, 16000 bytes a second, and a last word with 2 bytes a frame and 16
    // bits a sample.
    return { "fmt ", littleEndian ({ 0x00010001u, 8000u, 16000u, 0x00100002u }) };
}

Chunk dataChunk (int frames, juce::int64 claimedSize = -1)
{
    juce::MemoryBlock samples ((size_t) frames * 2, true);

    // A sample of 8192 out of a full scale of 32768 reads back as 0.25, the value the opening test
    // looks for.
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
        // A claim of zero or more goes into the header as it stands; a negative one means the real
        // size. The cast through uint32 keeps the bits of claims above the signed range, such as
        // 0xfffffff0.
        body.writeInt ((int) (juce::uint32) (chunk.claimedSize >= 0 ? chunk.claimedSize : (juce::int64) chunk.body.getSize()));
        body.write (chunk.body.getData(), chunk.body.getSize());

        // RIFF chunks start at even offsets, so an odd body is followed by a byte that its size
        // field does not count. The 3-byte inst body takes 4 bytes here; without the pad, the data
        // chunk after it would start one byte too early.
        if (chunk.body.getSize() % 2 != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write (riff, 4);
    // This size counts from "WAVE" on and matches the bytes written, whatever a chunk claims about
    // itself. A format chunk and 100 frames give 4 + 24 + 208 = 236.
    file.writeInt ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

// A smpl chunk holding one loop and counting the given number.
juce::MemoryBlock smplBody (juce::uint32 loops)
{
    // The fixed part of a smpl chunk is 36 bytes (28 + 4 + 4 here) and a loop takes 24, so the
    // body is 60 bytes. A count of 1 fits exactly; a count of 2 would need 84.
    return joined (joined (juce::MemoryBlock (28, true), littleEndian ({ loops, 0u })), juce::MemoryBlock (24, true));
}

juce::File folder()
{
    return vdtest::testRoot().getChildFile ("audio-opening");
}

// Replaces the contents of a file that is already there, so leftovers of an interrupted run do not
// leak into a case.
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

    // A data chunk that claims too much is cut: 300 claimed bytes over 200 real ones still give
    // 100 frames. Metadata that overruns its chunk gets the whole file refused instead. The
    // fitting cue chunk holds 4 + 24 = 28 bytes for its one point. The labl entry gives itself 2
    // bytes although its identifier takes 4, and the ltxt entry claims 400 with 4 left. In the
    // oversized frame, 0x0b41 is 2881 channels, which at 2 bytes each make 5762 bytes a frame.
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
        // The running number gives each case a file of its own, and the extension makes the opener
        // treat it as WAV.
        const auto file = fileWith ("case" + juce::String (index++) + ".wav", c.bytes);
        const auto reader = vd::openAudioFile (file, formats);

        if (c.frames < 0)
        {
            // A refused case only records a failure and moves on, so the remaining cases still
            // run. The ASSERT below has to end the test, because the lines after it dereference
            // the reader.
            EXPECT_EQ (reader, nullptr) << c.name;
            continue;
        }

        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, c.frames) << c.name;

        juce::AudioBuffer<float> buffer (1, (int) c.frames);
        ASSERT_TRUE (reader->read (&buffer, 0, (int) c.frames, 0, true, false)) << c.name;
        // The last frame is compared to show that the read got to the end of the data and returned
        // the samples written by dataChunk.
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
        // The writer takes ownership of the released stream. The inner scope destroys it before
        // the file is opened, which completes the header and closes the file; opening earlier
        // could meet an unfinished AIFF.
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

    // The contents are the AIFF that has just opened, so the name alone can be the reason for the
    // refusal.
    const auto misnamed = folder().getChildFile ("aiff inside.wav");
    ASSERT_TRUE (aiff.copyFileTo (misnamed));
    EXPECT_EQ (vd::openAudioFile (misnamed, formats), nullptr) << "a .wav is read as WAV only";

    const auto fifo = folder().getChildFile ("fifo.wav");
    // A plain open of a FIFO for reading blocks until a writer turns up, so an opener that stopped
    // checking the kind of file would hang here rather than fail. Mode 0600 lets the user read it,
    // which rules out permissions as the reason for the refusal.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { fifo, folder(), folder().getChildFile ("missing.wav"), juce::File() })
        EXPECT_EQ (vd::openAudioFile (file, formats), nullptr) << file.getFullPathName();

    folder().deleteRecursively();
}

TEST (SoundCopy, CopiesARegularFileWholeAndRefusesWhatReadingRefuses)
{
    folder().createDirectory();
    const auto source = folder().getChildFile ("sound.wav");
    const auto bytes = wavBytes ({ formatChunk(), dataChunk (3000) });
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto copy = folder().getChildFile ("copy/sound.wav");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    // The destination starts with other contents, so the comparison below fails if the copy
    // appends or leaves the old text in place.
    ASSERT_TRUE (copy.replaceWithText ("an older file"));

    ASSERT_TRUE (vd::copySoundFile (source, copy));
    juce::MemoryBlock a, b;
    source.loadFileAsData (a);
    copy.loadFileAsData (b);
    EXPECT_EQ (a, b) << "the copy replaces what was there, byte for byte";

    // A FIFO would keep a plain copy waiting for a writer; a sparse file past the size limit
    // would be written out whole.
    const auto fifo = folder().getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto sparse = folder().getChildFile ("sparse.wav");
    ASSERT_TRUE (sparse.replaceWithData (a.getData(), a.getSize()));
    // Growing the file with truncate adds a hole, ending one byte past the limit. The start is
    // still a valid WAV, so only the size can cause the refusal.
    ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), (off_t) vd::maxSoundFileBytes + 1), 0);

    for (const auto& refused : { fifo, sparse, folder(), folder().getChildFile ("missing.wav") })
    {
        // Written again for each source, so one that does overwrite the destination cannot make
        // the next one fail as well.
        ASSERT_TRUE (copy.replaceWithText ("an older file"));
        EXPECT_FALSE (vd::copySoundFile (refused, copy)) << refused.getFileName();
        EXPECT_EQ (copy.loadFileAsString(), "an older file") << refused.getFileName() << ": the destination is left alone";
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    EXPECT_EQ (vd::openAudioFile (sparse, formats), nullptr) << "nor is it opened";
    folder().deleteRecursively();
}

namespace
{
// A second of a 441 Hz tone, stereo, at 44.1 kHz, written by JUCE's writer of the format.
juce::File writeTone (juce::AudioFormat&& format, const juce::String& name, int bits)
{
    const auto file = folder().getChildFile (name);
    folder().createDirectory();
    // JUCE's file output stream appends to an existing file, so an older tone would otherwise stay
    // in front of the new one.
    file.deleteFile();
    juce::AudioBuffer<float> tone (2, 44100);

    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        // One period is 100 frames, and 44100 / 100 gives 441 Hz. Frame 25 is a quarter period in,
        // where the left channel peaks at 0.5; the decoding test reads that frame.
        tone.setSample (0, i, 0.5f * std::sin ((float) i * juce::MathConstants<float>::twoPi / 100.0f));
        tone.setSample (1, i, 0.25f);
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 44100.0, 2, bits, {}, 0));

    // ASSERT macros only work in functions returning void, so a failure is recorded and the file
    // is returned anyway. The writer is destroyed on return, which finishes the file before a
    // caller opens it.
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()))
        ADD_FAILURE() << name << " was not written";

    return file;
}

// The FLAC with the total number of frames in its header replaced.
juce::File flacClaiming (const juce::File& flac, juce::uint64 frames)
{
    juce::MemoryBlock bytes;
    flac.loadFileAsData (bytes);
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    // After a 4-byte marker and a 4-byte block header, STREAMINFO starts at byte 8. Its 36-bit
    // frame total fills the low half of byte 21 and bytes 22 to 25, high byte first. The high half
    // of byte 21 belongs to the sample size, so the mask keeps it. A claim of 2^30 writes 0 into
    // the half byte and then 40 00 00 00 in hex.
    b[21] = (juce::uint8) ((b[21] & 0xf0) | ((frames >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        b[22 + i] = (juce::uint8) (frames >> (24 - 8 * i));

    return fileWith ("claims " + juce::String ((juce::int64) frames) + ".flac", bytes);
}
}

TEST (AudioFileOpening, AiffFlacOggAndMp3AreDecodedWholeAndOnlyAsTheirOwnFormat)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Read from the source tree and not from the test folder, so the clean-up at the end leaves it
    // in place.
    const auto mp3 = juce::File (VENDARO_SOURCE_DIR).getChildFile ("fuzz/seeds/Mp3OpeningFuzz/stereo.mp3");

    // Building this list writes the three files and creates the folder the copies below go into.
    // Ogg Vorbis is lossy, so its tolerance is 500 times that of the other two.
    const struct { juce::File file; juce::int64 frames; float tolerance; } cases[] = {
        { writeTone (juce::AiffAudioFormat(), "tone.aiff", 24), 44100, 1.0e-4f },
        { writeTone (juce::FlacAudioFormat(), "tone.flac", 24), 44100, 1.0e-4f },
        { writeTone (juce::OggVorbisAudioFormat(), "tone.ogg", 16), 44100, 0.05f },
    };

    for (const auto& c : cases)
    {
        const auto reader = vd::openAudioFile (c.file, formats);
        ASSERT_NE (reader, nullptr) << c.file.getFileName();
        EXPECT_EQ (reader->lengthInSamples, c.frames) << c.file.getFileName();

        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        ASSERT_TRUE (vd::readAudio (reader.get(), buffer, rate, 600)) << c.file.getFileName();
        EXPECT_EQ (rate, 44100.0);
        ASSERT_EQ (buffer.getNumSamples(), (int) c.frames);
        EXPECT_NEAR (buffer.getSample (0, 25), 0.5f, c.tolerance) << c.file.getFileName();
        EXPECT_NEAR (buffer.getSample (1, 20000), 0.25f, c.tolerance) << c.file.getFileName();

        // The FLAC file is named .ogg and the others .flac, so none of the copies carries the
        // extension of its own format.
        const auto misnamed = folder().getChildFile ("misnamed" + (c.file.hasFileExtension ("flac") ? juce::String (".ogg") : ".flac"));
        ASSERT_TRUE (c.file.copyFileTo (misnamed));
        EXPECT_EQ (vd::openAudioFile (misnamed, formats), nullptr) << c.file.getFileName() << " under another format's name";

        // The same name serves three formats in turn, so the opener has to find the format from
        // the contents.
        const auto unnamed = folder().getChildFile ("no extension");
        ASSERT_TRUE (c.file.copyFileTo (unnamed));
        EXPECT_NE (vd::openAudioFile (unnamed, formats), nullptr) << c.file.getFileName() << " without an extension";
    }

    const auto reader = vd::openAudioFile (mp3, formats);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    ASSERT_TRUE (vd::readAudio (reader.get(), buffer, rate, 600));
    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_NEAR (buffer.getNumSamples(), 8820, 1152) << "0.2 s at 44.1 kHz, give or take a frame of the codec";
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.05f) << "the tone is there";

    folder().deleteRecursively();
}

TEST (AudioFileOpening, ALengthAHeaderClaimsIsCutToWhatTheFileHolds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto flac = writeTone (juce::FlacAudioFormat(), "real.flac", 16);

    // The claims are 2^30, the largest signed 32-bit number and the largest value the 36-bit field
    // can hold. All three exceed the 28,800,000 frames that a 600 s limit allows at 48,000 a
    // second, yet the result has to be the 44100 frames present.
    for (const juce::uint64 claimed : { (juce::uint64) 1 << 30, (juce::uint64) 0x7fffffff, ((juce::uint64) 1 << 36) - 1 })
    {
        const auto reader = vd::openAudioFile (flacClaiming (flac, claimed), formats);
        ASSERT_NE (reader, nullptr) << claimed;

        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        ASSERT_TRUE (vd::readAudio (reader.get(), buffer, rate, 600)) << claimed;
        EXPECT_EQ (buffer.getNumSamples(), 44100) << claimed;
        // Looked at after readAudio has run; the test makes no statement about the length between
        // opening and reading.
        EXPECT_EQ (reader->lengthInSamples, 44100) << claimed << ": the reader now knows its length";
    }

    folder().deleteRecursively();
}

TEST (AudioFileOpening, AFileOfZerosIsRefusedWhateverItsSizeAndName)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    folder().createDirectory();

    for (const auto* extension : { ".flac", ".mp3", ".ogg", ".aiff", ".wav", "" })
    {
        // The sizes are 900 MiB and 6 GiB. The second does not fit in 32 bits, where it would wrap
        // to 2 GiB.
        for (const auto size : { (juce::int64) 900 << 20, (juce::int64) 6 << 30 })
        {
            const auto file = folder().getChildFile (juce::String ("zeros") + extension);
            file.deleteFile();
            ASSERT_TRUE (file.create());
            // Extending an empty file this way leaves a hole that reads as zeros, so even 6 GiB
            // take hardly any disk space where the file system supports sparse files.
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
            EXPECT_EQ (vd::openAudioFile (file, formats), nullptr) << file.getFileName() << " of " << size << " bytes";
        }
    }

    folder().deleteRecursively();
}
