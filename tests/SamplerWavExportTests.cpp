/*
 * Exports a sampler sound through `vd::exportSamplerWav`, reads the resulting WAV back with JUCE
 * and compares its length, format, tags and sample levels with expected values. A table of cases
 * drives the parameterised test, which covers how region, loop, fades and tempo tags depend on the
 * settings. The plain tests cover file naming, mono sources, error messages and source headers
 * that overstate their length. Each test first empties its own folder, because the exporter
 * numbers its output when a name is already taken.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "packs/SamplerWavExport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// One row of the table: the source sound, the sampler settings and what the exported file must
// hold. `start`, `end`, `loopStart` and `loopEnd` are fractions of the whole source, while the
// expected loop counts frames from the start of the exported region, with an inclusive end.
struct WavCase
{
    const char* what;
    int frames;
    double sampleRate;
    int mode;
    bool loop;
    float start, end, loopStart, loopEnd;
    double bpm;
    int beats;
    int expectedFrames;
    int expectedFade;               // frames of fade at each end; 0 = none
    const char* expectedLoop;       // "start end", or "" for no loop
    bool expectedWholeLoop;
};

// In the first row, 0.1 to 0.9 of 1000 frames leaves 800; the loop 0.25 to 0.75 covers frames 250
// up to 750, which becomes 150 to 649 once the 100 skipped frames are taken off. A fade of 88
// frames is 2 ms at 44100 Hz, cut to a quarter of a short region: 300 / 4 = 75, and 1 / 4 = 0 for
// a single frame. A loop end past the region's end is pulled back to its last frame, 499 in the
// seventh row.
const WavCase wavCases[] = {
    { "classic loop inside the region", 1000, 44100.0, 0, true, 0.1f, 0.9f, 0.25f, 0.75f, 120.0, 8, 800, 0, "150 649", false },
    { "the same as a one-shot", 1000, 44100.0, 1, true, 0.1f, 0.9f, 0.25f, 0.75f, 120.0, 8, 800, 88, "", false },
    { "a whole two-bar loop", 1000, 44100.0, 1, false, 0.0f, 1.0f, 0.0f, 1.0f, 120.0, 8, 1000, 88, "", true },
    { "a whole loop of unknown tempo", 1000, 44100.0, 1, false, 0.0f, 1.0f, 0.0f, 1.0f, 0.0, 8, 1000, 88, "", false },
    { "start and end on one frame", 1000, 44100.0, 1, false, 0.5f, 0.5f, 0.0f, 1.0f, 0.0, 0, 1, 0, "", false },
    { "a region shorter than four fades", 300, 44100.0, 1, false, 0.0f, 1.0f, 0.0f, 1.0f, 0.0, 0, 300, 75, "", false },
    { "a loop ending at the region's end", 1000, 48000.0, 0, true, 0.0f, 0.5f, 0.1f, 1.0f, 0.0, 0, 500, 0, "100 499", false },
    { "a sound of one frame", 1, 44100.0, 1, false, 0.9f, 1.0f, 0.0f, 1.0f, 0.0, 0, 1, 0, "", false },
};

// Deletes what an earlier run or table row left behind. Without that, the exact names expected
// below would fail, since a second export to the same place gets " 2" in its name.
juce::File freshFolder (const juce::String& name)
{
    const auto folder = vdtest::testRoot().getChildFile ("wav-export").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
}

class SamplerWavExport : public ::testing::TestWithParam<WavCase>
{
};

TEST_P (SamplerWavExport, WritesTheRegionWithItsTags)
{
    const auto& c = GetParam();
    const auto folder = freshFolder ("case");

    SamplerSoundInfo sound;
    sound.file = folder.getChildFile ("source.wav");
    sound.name = "Deep Kick";
    sound.rootNote = 48;
    sound.bpm = c.bpm;
    sound.beats = c.beats;
    // Both channels are expected to sit at 0.5 throughout, so any departure from that level in the
    // export comes from a fade.
    ASSERT_TRUE (vdtest::writeWav (sound.file, c.frames, 2, c.sampleRate, 0.5f));

    SamplerSettings settings;
    settings.mode = c.mode;
    settings.loop = c.loop;
    settings.start = c.start;
    settings.end = c.end;
    settings.loopStart = c.loopStart;
    settings.loopEnd = c.loopEnd;

    juce::File wavFile;
    // The "out" folder doesn't exist yet, so this also requires the exporter to create it.
    const auto result = vd::exportSamplerWav (sound, settings, folder.getChildFile ("out"), wavFile);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (wavFile, folder.getChildFile ("out/Deep Kick (Sampler).wav"));

    // The reader owns the stream, and passing true has the stream deleted even when no reader can
    // be made.
    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (wavFile), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, c.expectedFrames) << c.what;
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, c.sampleRate);

    const auto& tags = reader->metadataValues;
    EXPECT_EQ (tags["MidiUnityNote"], "48");
    EXPECT_EQ (tags["acid root note"], "48");
    EXPECT_EQ (tags["acid root set"], "1");

    const juce::String loop (c.expectedLoop);
    // A tag that isn't there reads as an empty string, so a file without a loop must still say "0"
    // explicitly.
    EXPECT_EQ (tags["NumSampleLoops"], loop.isEmpty() ? "0" : "1") << c.what;

    if (loop.isNotEmpty())
        EXPECT_EQ (tags["Loop0Start"] + " " + tags["Loop0End"], loop) << c.what;

    // One-shot is the opposite of a whole tempo loop, not of a sampler loop: the first row has a
    // sampler loop and is still tagged as a one-shot.
    EXPECT_EQ (tags["acid one shot"], c.expectedWholeLoop ? "0" : "1") << c.what;
    EXPECT_EQ (tags["acid stretch"], c.expectedWholeLoop ? "1" : "0") << c.what;

    // The beats and tempo are literals that match the one row expecting a whole loop. Another such
    // row would need 8 beats at 120 bpm too, or these checks must read from the row.
    if (c.expectedWholeLoop)
    {
        EXPECT_EQ (tags["acid beats"], "8");
        EXPECT_DOUBLE_EQ (tags["acid tempo"].getDoubleValue(), 120.0);
        EXPECT_EQ (tags["acid numerator"], "4");
        EXPECT_EQ (tags["acid denominator"], "4");
    }

    juce::AudioBuffer<float> samples (2, c.expectedFrames);
    ASSERT_TRUE (reader->read (&samples, 0, c.expectedFrames, 0, true, true));
    const auto last = c.expectedFrames - 1;

    if (c.expectedFade > 0)
    {
        // The fade-in starts at exactly zero, whereas the last frame may be zero or one step above
        // it: with 88 frames a step is 0.5 / 88, about 0.0057. Full level is due at frame 88 from
        // either end, and frame 87 must still be below it.
        EXPECT_NEAR (samples.getSample (0, 0), 0.0f, 1.0e-4f) << c.what;
        EXPECT_NEAR (samples.getSample (1, last), 0.0f, 0.5f / (float) c.expectedFade + 1.0e-4f) << c.what;
        EXPECT_LT (samples.getSample (0, c.expectedFade - 1), 0.5f) << c.what;
        EXPECT_NEAR (samples.getSample (0, c.expectedFade), 0.5f, 1.0e-3f) << c.what;
        EXPECT_NEAR (samples.getSample (0, last - c.expectedFade), 0.5f, 1.0e-3f) << c.what;
    }
    else
    {
        // Without a fade the very first and last frames keep the source level, so a sampler loop
        // or a single frame isn't attenuated.
        EXPECT_NEAR (samples.getSample (0, 0), 0.5f, 1.0e-3f) << c.what;
        EXPECT_NEAR (samples.getSample (1, last), 0.5f, 1.0e-3f) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, SamplerWavExport, ::testing::ValuesIn (wavCases));

// A name made up only of characters unfit for a file name falls back to the source file's own
// name, here "_x". Both exports go to the source's folder, and the second must get a new name
// instead of replacing the first.
TEST (SamplerWavExportFiles, MonoStaysMonoAndASecondExportCountsOn)
{
    const auto folder = freshFolder ("twice");
    SamplerSoundInfo sound;
    sound.file = folder.getChildFile ("_x.wav");
    sound.name = "???";
    ASSERT_TRUE (vdtest::writeWav (sound.file, 400, 1));

    juce::File first, second;
    ASSERT_TRUE (vd::exportSamplerWav (sound, {}, folder, first).wasOk());
    ASSERT_TRUE (vd::exportSamplerWav (sound, {}, folder, second).wasOk());

    EXPECT_EQ (first, folder.getChildFile ("_x (Sampler).wav"));
    EXPECT_EQ (second, folder.getChildFile ("_x (Sampler) 2.wav"));

    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (second), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
}

TEST (SamplerWavExportFiles, FailuresAreReported)
{
    const auto folder = freshFolder ("failures");
    SamplerSoundInfo sound;
    juce::File wavFile;

    // The folder is fresh, so this path names no file.
    sound.file = folder.getChildFile ("missing.wav");
    EXPECT_EQ (vd::exportSamplerWav (sound, {}, folder, wavFile).getErrorMessage(), "No sound in the sampler");

    sound.file = folder.getChildFile ("sound.wav");
    ASSERT_TRUE (vdtest::writeWav (sound.file, 20000, 2));
    sound.name = "Long";
    // A plain file stands where the parent folder would have to be, so creating "sub" beneath it
    // must fail.
    const auto blocked = folder.getChildFile ("file");
    ASSERT_TRUE (blocked.create());
    EXPECT_EQ (vd::exportSamplerWav (sound, {}, blocked.getChildFile ("sub"), wavFile).getErrorMessage(),
               "Couldn't make " + blocked.getChildFile ("sub").getFullPathName());

    // Declared outside the block so that the size limit is lifted before the checks below run.
    juce::Result truncated = juce::Result::ok();
    {
        // The export needs 20000 frames x 2 channels x 3 bytes = 120000 bytes of audio, more than
        // the limit, so writing fails part way. The source was written before the limit applies.
        vdtest::ScopedFileSizeLimit limit (100000);
        truncated = vd::exportSamplerWav (sound, {}, folder, wavFile);
    }

    // `wavFile` must name the attempted file even on failure, and the partial file must be gone.
    EXPECT_EQ (truncated.getErrorMessage(), "Couldn't write " + wavFile.getFullPathName());
    EXPECT_FALSE (wavFile.exists());
}

TEST (SamplerWavExportFiles, TheLengthIsWhatTheFileHoldsNotWhatItsHeaderClaims)
{
    const auto folder = freshFolder ("claims");
    juce::MemoryBlock flac, aiff;
    ASSERT_TRUE (juce::File (VENDARO_SOURCE_DIR).getChildFile ("tests/hostile/flac-claims-2p30-frames.flac").loadFileAsData (flac));

    {
        // The writer owns the memory stream, and the header and data are complete in `aiff` only
        // once both are destroyed. The block therefore has to end before the bytes are copied and
        // patched.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (new juce::MemoryOutputStream (aiff, false),
                                                                                                  44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (1, 400);
        tone.clear();
        // All frames but one are silent, so the expected 400 also shows that trailing silence
        // counts towards the length.
        tone.setSample (0, 10, 0.5f);
        writer->writeFromAudioSampleBuffer (tone, 0, 400);
    }

    // Total frames: 36 bits of the FLAC's stream info from byte 21; 32 bits after the AIFF's
    // COMM header and channel count.
    const auto claimFlac = [] (juce::MemoryBlock bytes, juce::uint64 frames)
    {
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        // The low four bits of this byte are the top of the frame count; the high four belong to
        // another field and must be kept. For 2^36 - 1 they become 0xf, for 2^31 - 1 they become
        // 0.
        b[21] = (juce::uint8) ((b[21] & 0xf0) | ((frames >> 32) & 0x0f));

        for (int i = 0; i < 4; ++i)
            b[22 + i] = (juce::uint8) (frames >> (24 - 8 * i));

        return bytes;
    };

    // The block is taken by value, so the original stays unpatched for the next case. The count is
    // stored big-endian, highest byte first.
    const auto claimAiff = [] (juce::MemoryBlock bytes, juce::uint32 frames)
    {
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        b = std::search (b, b + bytes.getSize(), "COMM", "COMM" + 4) + 10;

        for (int i = 0; i < 4; ++i)
            b[i] = (juce::uint8) (frames >> (24 - 8 * i));

        return bytes;
    };

    // The counts sit at edges: 2^31 - 1 is the largest signed 32-bit value and 2^36 - 1 the
    // largest the FLAC field can hold.
    const struct { const char* name; juce::MemoryBlock bytes; } cases[] = {
        { "claims 2^30.flac", flac },
        { "claims 2^31 - 1.flac", claimFlac (flac, 0x7fffffffu) },
        { "claims 2^36 - 1.flac", claimFlac (flac, ((juce::uint64) 1 << 36) - 1) },
        { "claims 2^30.aiff", claimAiff (aiff, 1u << 30) },
        { "claims 2^31 - 1.aiff", claimAiff (aiff, 0x7fffffffu) },
    };

    for (const auto& c : cases)
    {
        SamplerSoundInfo sound;
        sound.file = folder.getChildFile (c.name);
        sound.name = c.name;
        ASSERT_TRUE (sound.file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::File wav;
        ASSERT_TRUE (vd::exportSamplerWav (sound, {}, folder, wav).wasOk()) << c.name;

        const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (wav), true));
        ASSERT_NE (reader, nullptr) << c.name;
        // Every source really holds 400 frames, whatever its header says.
        EXPECT_EQ (reader->lengthInSamples, 400) << c.name;
    }
}
