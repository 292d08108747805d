/*
 * Covers the cache that turns compressed audio into float WAV files, from the header bytes to the
 * rewriting of whole job requests. The fixture empties the cache before each of its tests and
 * gives each a folder for inputs, which are made by running the ffmpeg command, so that must be
 * installed. Most tests then call vd::decodeToCache and inspect the returned path, the entry's
 * folder and what is left on disk. An empty path means the decode failed. Modification times
 * matter throughout: they tell a changed input from a known one and decide which entries are
 * trimmed first.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "engine/DecodeCache.h"
#include "platform/AudioDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

namespace
{
// Makes a test input with FFmpeg's own encoders (argument list, no shell).
juce::File makeInput (const juce::File& folder, const juce::String& name, const juce::StringArray& codec,
                      const juce::String& source = "sine=frequency=440:duration=0.5:sample_rate=44100")
{
    const auto file = folder.getChildFile (name);
    // The input is synthesised by the lavfi device, and -y replaces an existing file without
    // asking. The codec arguments come after -i, so they apply to the output.
    juce::StringArray args { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source };
    args.addArray (codec);
    args.add (file.getFullPathName());

    juce::ChildProcess process;
    EXPECT_TRUE (process.start (args));
    process.waitForProcessToFinish (20000);
    // The streamed message is evaluated only when the check fails, so the process output is not
    // read otherwise.
    EXPECT_TRUE (file.existsAsFile()) << name << ": " << process.readAllProcessOutput();
    return file;
}

class DecodeCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Named after the running test, so tests do not see each other's inputs.
        folder = vdtest::testRoot().getChildFile ("decode-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        folder.createDirectory();
        // Entries from an earlier test or run could be reused, and the decoder would then go
        // untested.
        vd::decodeCacheFolder().deleteRecursively();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

std::unique_ptr<juce::AudioFormatReader> readWav (const juce::String& path)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream, and true has the stream deleted if no reader can be made, so
    // nothing leaks on a bad file. The result is then null.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (json);
}
}

TEST (DecodeCacheFormat, HeaderNameAndExtensions)
{
    // Two channels of 4-byte floats make 8 bytes a frame, so 800 data bytes are 100 frames. The
    // RIFF size leaves out its own first 8 bytes: 58 + 800 - 8 = 850. The byte rate, 48000 * 8 =
    // 384000, needs three of its little-endian bytes to compare.
    const auto header = vd::floatWavHeader (2, 48000, 800);
    ASSERT_EQ (header.size(), 58u);
    EXPECT_EQ (std::memcmp (header.data(), "RIFF", 4), 0);
    EXPECT_EQ (header[4] | (header[5] << 8), 850);
    EXPECT_EQ (header[20], 3) << "IEEE float";
    EXPECT_EQ (header[28] | (header[29] << 8) | (header[30] << 16), 384000) << "byte rate";
    EXPECT_EQ (header[46], 100) << "frames";
    EXPECT_EQ (std::memcmp (header.data() + 50, "data", 4), 0);

    // The name is a hash in hex: with a multiplier of 101, "abc" gives (97 * 101 + 98) * 101 + 99
    // = 999494, which is f4046.
    EXPECT_EQ (vd::cacheEntryName ("abc"), "f4046");

    // Case does not matter, but only the last extension counts: a file called m4a has none, and
    // b.m4a.flac is a flac file. An mp3 is not regarded as compressed input here.
    for (const auto* path : { "/a/b.m4a", "/a/b.AAC", "/a/b.mp4", "/a/b.alac", "/a/b.caf" })
        EXPECT_TRUE (vd::isCompressedInput (path)) << path;

    for (const auto* path : { "/a/b.wav", "/a/b.mp3", "/a/m4a", "/a/b.m4a.flac" })
        EXPECT_FALSE (vd::isCompressedInput (path)) << path;
}

TEST_F (DecodeCache, DecodesAacAlacAndCafToFloatWav)
{
    struct Case { const char* name; juce::StringArray codec; };
    const Case cases[] = {
        { "aac.m4a", { "-c:a", "aac" } },
        { "adts.aac", { "-c:a", "aac" } },
        { "alac.m4a", { "-c:a", "alac" } },
        { "alac.caf", { "-c:a", "alac" } },
    };

    for (const auto& c : cases)
    {
        const auto input = makeInput (folder, c.name, c.codec);
        const auto decoded = vd::decodeToCache (input.getFullPathName());
        ASSERT_TRUE (decoded.isNotEmpty()) << c.name;
        EXPECT_TRUE (decoded.startsWith (vd::decodeCacheFolder().getFullPathName()));
        // Both alac inputs yield alac.wav, so the file name alone does not identify an entry.
        EXPECT_EQ (juce::File (decoded).getFileName(), input.getFileNameWithoutExtension() + ".wav");
        EXPECT_TRUE (vd::isUsableEntryFile (juce::File (decoded)));

        const auto reader = readWav (decoded);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        // Half a second at 44100 Hz is 22050 frames. The margin of 2200 leaves room for the
        // padding AAC adds, which comes in frames of 1024 samples.
        EXPECT_NEAR ((double) reader->lengthInSamples, 22050.0, 2200.0) << c.name;

        juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, false);
        EXPECT_GT (samples.getMagnitude (0, samples.getNumSamples()), 0.05f) << c.name << ": the tone is there";
    }
}

TEST_F (DecodeCache, FailedDecodesLeaveNoEntryFileOrFolder)
{
    // A valid file with a picture stream only: it opens, unlike the text file and the missing one,
    // but holds nothing to decode.
    const auto video = makeInput (folder, "video.mp4", { "-c:v", "mpeg4" }, "color=c=black:s=16x16:d=0.2");
    const auto notAudio = folder.getChildFile ("text.m4a");
    notAudio.replaceWithText ("not audio");

    for (const auto& input : { video, notAudio, folder.getChildFile ("missing.m4a") })
    {
        EXPECT_TRUE (vd::decodeToCache (input.getFullPathName()).isEmpty()) << input.getFileName();

        // Searches for folders as well as files, so an empty entry folder counts as left behind
        // too.
        for (const auto& entry : juce::RangedDirectoryIterator (vd::decodeCacheFolder(), true, "*", juce::File::findFilesAndDirectories))
            ADD_FAILURE() << "left behind: " << entry.getFile().getFullPathName();
    }

    juce::String error;
    EXPECT_FALSE (vd::decodeToFloatWav (video, folder.getChildFile ("out.wav"), error));
    EXPECT_EQ (error, "There's no audio in this file");
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

TEST_F (DecodeCache, UnwritableCacheFailsAndTheRequestKeepsThePath)
{
    const auto input = makeInput (folder, "song.m4a", { "-c:a", "aac" });
    // A plain file in place of the cache folder makes creating anything below it fail, even for
    // root, whom permission bits would not stop.
    const auto blocker = folder.getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");

    // The variable belongs to the whole process, so its value is kept and set again before the
    // checks.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("VENDARO_CACHE_DIR", {});
    setenv ("VENDARO_CACHE_DIR", blocker.getFullPathName().toRawUTF8(), 1);
    // The path goes into the JSON unescaped, which works as long as it has no quotes or
    // backslashes.
    const auto result = vd::rewriteJobInputs (parse (("{\"sources\":[{\"path\":\"" + input.getFullPathName() + "\"}]}").toRawUTF8()));
    setenv ("VENDARO_CACHE_DIR", previous.toRawUTF8(), 1);

    // When the decode fails the request still names the user's file, and without "original"
    // nothing claims it was replaced.
    EXPECT_EQ (result["sources"][0]["path"].toString(), input.getFullPathName());
    EXPECT_FALSE (result["sources"][0].hasProperty ("original"));
}

TEST_F (DecodeCache, ReusesCompleteEntriesOnly)
{
    const auto input = makeInput (folder, "loop.m4a", { "-c:a", "aac" });
    const auto decoded = juce::File (vd::decodeToCache (input.getFullPathName()));
    ASSERT_TRUE (decoded.existsAsFile());

    const auto entryFolder = decoded.getParentDirectory();
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (3);
    // The entry is aged by three days so that the renewal by the next call shows. It is the
    // folder's time that counts, as in trimming.
    entryFolder.setLastModificationTime (longAgo);
    EXPECT_EQ (vd::decodeToCache (input.getFullPathName()), decoded.getFullPathName());
    EXPECT_GT (entryFolder.getLastModificationTime(), longAgo + juce::RelativeTime::days (2)) << "a reused entry is recent";

    // A header without samples (or with a wrong data size) is decoded again.
    for (const auto size : { 44, 58, 59 })
    {
        // The header announces no data. It is cut short at 44 bytes, complete but without samples
        // at 58, and followed by one stray zero byte at 59. Each must be refused and then replaced
        // under the same path.
        juce::MemoryBlock bytes (vd::floatWavHeader (1, 44100, 0).data(), 58);
        bytes.setSize ((size_t) size, true);
        decoded.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (vd::isUsableEntryFile (decoded)) << size;
        EXPECT_EQ (vd::decodeToCache (input.getFullPathName()), decoded.getFullPathName());
        EXPECT_TRUE (vd::isUsableEntryFile (decoded)) << size;
    }

    // A changed input gets an entry of its own.
    input.setLastModificationTime (longAgo);
    // Only the modification time differs, so it must be part of what identifies an entry.
    const auto changed = vd::decodeToCache (input.getFullPathName());
    EXPECT_NE (juce::File (changed).getParentDirectory(), entryFolder);
}

TEST_F (DecodeCache, EntryNameStaysInsideItsFolder)
{
    // On Linux a backslash is part of a file name: the whole name becomes the entry's name.
    const auto input = makeInput (folder, "C:\\Music\\song.m4a", { "-c:a", "aac" });
    // Only the extension is replaced, so the entry's name still looks like an absolute path. It
    // must nevertheless end up below the cache folder.
    const auto decoded = juce::File (vd::decodeToCache (input.getFullPathName()));
    EXPECT_EQ (decoded.getFileName(), "C:\\Music\\song.wav");
    EXPECT_TRUE (decoded.isAChildOf (vd::decodeCacheFolder()));
    EXPECT_TRUE (input.existsAsFile()) << "the user's file is never the target";
}

TEST_F (DecodeCache, InterruptedDecodeLeavesNoUsableEntry)
{
    const auto input = makeInput (folder, "long.m4a", { "-c:a", "aac" }, "sine=frequency=220:duration=5");

    struct Decoder : juce::Thread
    {
        Decoder() : juce::Thread ("decoder") {}
        void run() override
        {
            // The thread asks itself to stop before decoding starts, so the result does not depend
            // on how fast the five-second file decodes.
            signalThreadShouldExit();
            result = vd::decodeToCache (path);
        }
        juce::String path, result;
    } decoder;

    decoder.path = input.getFullPathName();
    decoder.startThread();
    // result is written by the other thread and may be read only once that has ended.
    decoder.stopThread (10000);

    EXPECT_TRUE (decoder.result.isEmpty());

    // Looks for files only, so unlike the failed decodes above, an empty entry folder would pass.
    for (const auto& entry : juce::RangedDirectoryIterator (vd::decodeCacheFolder(), true, "*", juce::File::findFiles))
        ADD_FAILURE() << "left behind: " << entry.getFile().getFullPathName();
}

TEST_F (DecodeCache, TrimDeletesOldestEntriesBelowTwoGibibytes)
{
    // Ten sparse entries of 300 MiB each, oldest first: 3000 MiB in all.
    const auto makeEntries = [] (const juce::File& cache)
    {
        const auto now = juce::Time::getCurrentTime();
        juce::Array<juce::File> entries;

        for (int i = 0; i < 10; ++i)
        {
            const auto entry = cache.getChildFile ("e" + juce::String (i));
            entry.createDirectory();
            const auto file = entry.getChildFile ("sound.wav");
            file.create();
            // truncate sets the length without writing data, so the ten files report 300 MiB each
            // but take up hardly any disk space.
            EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 300ll << 20), 0);
            // Set after the file is made, because creating a file updates its folder's time. Entry
            // 0 becomes ten hours old and entry 9 one hour.
            entry.setLastModificationTime (now - juce::RelativeTime::hours (10 - i));
            entries.add (entry);
        }

        return entries;
    };

    const auto entries = makeEntries (folder.getChildFile ("cache"));
    // The limit is 2048 MiB. Removing three entries leaves 2100, still too much; the fourth brings
    // it to 1800, so entries 4 to 9 stay.
    vd::trimDecodeCache (folder.getChildFile ("cache"), entries.getLast());

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (entries[i].exists(), i >= 4) << "1800 MiB remain: " << i;

    // Reaching the current entry stops the walk.
    const auto second = makeEntries (folder.getChildFile ("second"));
    // Here the current entry is the second oldest. Only entry 0 goes, and entry 2 survives
    // although 2700 MiB is still above the limit.
    vd::trimDecodeCache (folder.getChildFile ("second"), second[1]);
    EXPECT_FALSE (second[0].exists());
    EXPECT_TRUE (second[1].exists());
    EXPECT_TRUE (second[2].exists());
}

TEST_F (DecodeCache, RewritesJobRequests)
{
    // The capital extension also checks that requests recognise it regardless of case.
    const auto song = makeInput (folder, "song.M4A", { "-c:a", "aac" });
    const auto drums = makeInput (folder, "d.m4a", { "-c:a", "aac" });
    const auto wav = folder.getChildFile ("b.wav").getFullPathName();
    const auto q = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };

    // A request that is not an object is handed back as it came.
    EXPECT_EQ (vd::rewriteJobInputs (juce::var ("text")), juce::var ("text"));

    const auto empty = vd::rewriteJobInputs (parse ("{\"name\":\"x\"}"));
    EXPECT_EQ (empty["name"].toString(), "x");
    // Missing lists are added as empty arrays, so readers of the result find both.
    EXPECT_EQ (empty["sources"].getArray()->size(), 0);
    EXPECT_EQ (empty["inputs"].getArray()->size(), 0);

    // Four sources: a plain path, a compressed path, stems alone, and a compressed path together
    // with stems. The inputs hold one compressed file and one WAV.
    const auto request = "{\"out_dir\":\"/p\",\"sources\":[{\"path\":\"" + wav + "\"},{\"path\":" + q (song) + "},"
                         "{\"name\":\"Song\",\"stems\":{\"drums\":" + q (drums) + ",\"bass\":\"" + wav + "\"}},"
                         "{\"path\":" + q (song) + ",\"stems\":{\"drums\":" + q (drums) + "}}],"
                         "\"inputs\":[" + q (drums) + ",\"" + wav + "\"]}";
    const auto result = vd::rewriteJobInputs (parse (request.toRawUTF8()));
    const auto& sources = *result["sources"].getArray();
    // The fifth source is the compressed file from the inputs. It moves here because a source can
    // carry its original path, while an input is a bare string.
    ASSERT_EQ (sources.size(), 5);

    EXPECT_EQ (result["out_dir"].toString(), "/p");
    EXPECT_EQ (sources[0]["path"].toString(), wav);
    EXPECT_FALSE (sources[0].hasProperty ("original"));

    EXPECT_TRUE (juce::File (sources[1]["path"].toString()).isAChildOf (vd::decodeCacheFolder()));
    EXPECT_EQ (juce::File (sources[1]["path"].toString()).getFileName(), "song.wav");
    EXPECT_EQ (sources[1]["original"].toString(), song.getFullPathName());

    EXPECT_EQ (sources[2]["name"].toString(), "Song");
    EXPECT_TRUE (sources[2]["stems"]["drums"].toString().endsWith ("/d.wav"));
    EXPECT_EQ (sources[2]["stems"]["bass"].toString(), wav);
    // Stems are decoded in place; "original" is added only where the source's own path was
    // replaced.
    EXPECT_FALSE (sources[2].hasProperty ("original"));

    EXPECT_EQ (sources[3]["original"].toString(), song.getFullPathName());
    EXPECT_EQ (sources[3]["stems"]["drums"].toString(), drums.getFullPathName()) << "only the compressed path is considered";

    EXPECT_TRUE (sources[4]["path"].toString().endsWith ("/d.wav"));
    EXPECT_EQ (sources[4]["original"].toString(), drums.getFullPathName());
    // Only the WAV is left in the inputs, so the moved file is not listed twice.
    ASSERT_EQ (result["inputs"].getArray()->size(), 1);
    EXPECT_EQ (result["inputs"][0].toString(), wav);
}
