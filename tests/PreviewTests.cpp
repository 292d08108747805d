/*
 * Checks the sound preview from file to output: when a loop may follow the host's tempo, how it is
 * loaded, stretched and kept, and how it is mixed, faded and locked to the host's beat. Most tests
 * write a WAV, start it on a Host with a movable play head and render blocks by hand, so positions
 * can be worked out to the frame. A stretched loop is filled in by a worker, so tests that need
 * its samples wait for it first. The last tests run the loop stretcher and the streaming time
 * stretcher directly, without a processor.
 */
#include <gtest/gtest.h>

#include "PreviewHost.h"
#include "platform/TimeStretcher.h"
#include "processor/CompactAudio.h"
#include "processor/PreviewPlayer.h"
#include "processor/StretchLoop.h"
#include "processor/VendaroProcessor.h"

namespace
{
// The rate Host prepares the processor with; frame counts heard in the output refer to it.
constexpr double hostRate = 48000.0;

juce::File fixtureFolder()
{
    auto folder = vdtest::testRoot().getChildFile ("preview");
    folder.createDirectory();
    return folder;
}

// Writes 32-bit samples, which lets tests compare what was loaded with what was written for exact
// equality. The writer owns the stream and is destroyed on return, so the file is complete before
// the caller opens it.
juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& samples, double rate)
{
    auto file = fixtureFolder().getChildFile (name);
    // A FileOutputStream on an existing file starts at its end, so an old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned int) samples.getNumChannels(), 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}

// A steady level makes gains and fades readable from the output: any difference from the level is
// the mixer's doing.
juce::AudioBuffer<float> constant (int channels, int frames, float value)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, frames);
    return buffer;
}

// Every channel carries the same sine, starting at phase 0.
juce::AudioBuffer<float> tone (int channels, int frames, double frequency, double rate, float level)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return buffer;
}

/** The buffer with every sample rounded to 16 bits, as read from a 16-bit file. */
juce::AudioBuffer<float> sixteenBit (juce::AudioBuffer<float> buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, std::round (buffer.getSample (c, i) * 32767.0f) / 32768.0f);
    return buffer;
}

/** Short decaying 2 kHz bursts every period frames, the first at frame 0. */
juce::AudioBuffer<float> clickTrain (int channels, int frames, int period, double rate, float level)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    // A burst lasts 3 ms, 132 frames at 44.1 kHz. It starts at the top of a cosine, so its very
    // first frame has the full level and marks the click exactly; by its end it has decayed to
    // about 4 percent.
    const auto burst = (int) (rate * 0.003);

    for (int start = 0; start < frames; start += period)
        for (int i = 0; i < burst && start + i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, start + i, level * (float) (std::exp (-i / (burst * 0.3))
                                                               * std::cos (juce::MathConstants<double>::twoPi * 2000.0 * i / rate)));
    return buffer;
}

/** Frames where the signal first rises above threshold after at least quietFrames below it. */
std::vector<int> onsets (const float* samples, int frames, float threshold, int quietFrames)
{
    std::vector<int> result;
    // Starts as if silence had gone before, so a sound at frame 0 counts as an onset.
    int quiet = quietFrames;

    for (int i = 0; i < frames; ++i)
    {
        if (std::abs (samples[i]) > threshold)
        {
            // The waveform dips below the threshold on each swing. quietFrames must be longer than
            // those dips, or one click would count several times, and shorter than the gap between
            // clicks.
            if (quiet >= quietFrames)
                result.push_back (i);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }

    return result;
}

/** Waits until the preview worker has written the whole of the loaded preview. */
bool waitUntilWritten (VendaroProcessor& processor)
{
    // Only a stretched preview needs this: its length is known at once, but its samples arrive
    // from the worker.
    return vdtest::waitUntil ([&] { return processor.previewSound->frames->isComplete(); });
}

/** A processor at 48 kHz with a host play head the test moves. */
struct Host
{
    VendaroProcessor processor;
    vdtest::FixedPlayHead head;

    Host()
    {
        processor.prepareToPlay (hostRate, 512);
        processor.setPlayHead (&head);
        setTempo (120.0);
    }

    // Sets the play head and also the processor's last read tempo, so startPreview() sees the new
    // tempo before a block has run. The default is a stopped host at beat 0.
    void setTempo (double bpm, bool playing = false, double ppq = 0.0)
    {
        vdtest::setHostTempo (head, processor, bpm, playing, ppq);
    }

    // 480 frames are 10 ms at the host rate, which keeps the expected positions round.
    juce::AudioBuffer<float> block (int frames = 480)
    {
        return vdtest::renderBlock (processor, frames);
    }
};
}

//==============================================================================
TEST (PreviewSyncGate, BoundsAreInclusive)
{
    struct Case { double loopBpm; int beats; double hostBpm; bool sync; };
    // Each limit is tested on both sides: loops of 40 to 300 BPM and 1 to 128 beats, hosts of 20
    // to 999 BPM. A host tempo of 0 means it is unknown.
    const Case cases[] = {
        { 39.9, 8, 120.0, false }, { 40.0, 8, 120.0, true }, { 300.0, 8, 120.0, true }, { 300.1, 8, 120.0, false },
        { 120.0, 0, 120.0, false }, { 120.0, 1, 120.0, true }, { 120.0, 128, 120.0, true }, { 120.0, 129, 120.0, false },
        { 120.0, 8, 19.9, false }, { 120.0, 8, 20.0, true }, { 120.0, 8, 999.0, true }, { 120.0, 8, 999.1, false },
        { 120.0, 8, 0.0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vd::canPreviewInTime (c.loopBpm, c.beats, c.hostBpm), c.sync)
            << c.loopBpm << " BPM, " << c.beats << " beats, host " << c.hostBpm;
}

TEST (PreviewStart, InTimeLoopIsStretchedToTheHostTempo)
{
    const auto file = writeWav ("loop90.wav", tone (2, 44100, 220.0, 44100.0, 0.5f), 44100.0);
    Host host;

    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 90.0, 8));
    EXPECT_EQ (host.processor.previewFile(), file.getFullPathName());
    EXPECT_EQ (host.processor.previewSyncedTempo(), 120.0) << "the tempo being prepared";
    EXPECT_TRUE (host.processor.previewSound->loop);
    // A 90 BPM loop in a 120 BPM host shrinks by 90 / 120 = 0.75, from 44100 to 33075 frames. The
    // length is already right before the worker has finished.
    EXPECT_EQ (host.processor.previewSound->frames->length, juce::roundToInt (44100 * 0.75));
    // The flag stays up until the next block takes it and starts the sound from its beginning.
    EXPECT_TRUE (host.processor.previewRestart.load());
    ASSERT_TRUE (waitUntilWritten (host.processor));
    EXPECT_EQ (host.processor.previewSound->frames->buffer.getNumSamples(), juce::roundToInt (44100 * 0.75));
}

TEST (PreviewStart, LoopsThatCannotBePlayedInTimePlayOnceUnstretched)
{
    const auto samples = tone (1, 30000, 220.0, 44100.0, 0.5f);
    const auto file = writeWav ("plain.wav", samples, 44100.0);

    struct Case { const char* name; bool inTime; double loopBpm; int beats; double hostBpm; };
    // The last case passes the tempo limits, but 100 / 20 asks for a ratio of 5 and the stretcher
    // only takes ratios below 4. Falling back to a single plain pass still lets the sound be
    // heard.
    const Case cases[] = {
        { "IN TIME off", false, 90.0, 8, 120.0 },
        { "no loop tempo", true, 0.0, 0, 120.0 },
        { "host tempo unknown", true, 90.0, 8, 0.0 },
        { "ratio 5 is refused by the stretcher", true, 100.0, 8, 20.0 },
    };

    for (const auto& c : cases)
    {
        Host host;
        host.processor.previewInTime = c.inTime;
        // Set after Host's constructor, which has already put 120 there.
        host.processor.hostBpm = c.hostBpm;

        ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), c.loopBpm, c.beats)) << c.name;
        const auto& sound = *host.processor.previewSound;
        EXPECT_FALSE (sound.loop) << c.name;
        EXPECT_EQ (host.processor.previewSyncedTempo(), 0.0) << c.name;
        ASSERT_EQ (sound.frames->buffer.getNumSamples(), samples.getNumSamples()) << c.name;
        // Equal to the last bit, which shows that the samples did not pass through the stretcher.
        EXPECT_EQ (sound.frames->buffer.getSample (0, 1234), samples.getSample (0, 1234)) << c.name;
    }
}

TEST (PreviewStart, RatioWithinATenThousandthOfOneLoopsUnstretched)
{
    const auto samples = tone (2, 48000, 330.0, 48000.0, 0.5f);
    const auto file = writeWav ("near120.wav", samples, 48000.0);
    Host host;

    // The ratio is 120.01 / 120, about 1.00008. That is too close to one to be worth stretching,
    // yet the sound still loops and reports the host's tempo.
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 120.01, 4));
    const auto& sound = *host.processor.previewSound;
    EXPECT_TRUE (sound.loop);
    EXPECT_EQ (host.processor.previewSyncedTempo(), 120.0);
    ASSERT_EQ (sound.frames->buffer.getNumSamples(), samples.getNumSamples());
    EXPECT_EQ (sound.frames->buffer.getSample (1, 777), samples.getSample (1, 777));
}

TEST (PreviewStart, SameFileAgainRestartsWithoutReading)
{
    const auto file = writeWav ("again.wav", constant (1, 4800, 0.5f), 48000.0);
    Host host;
    const auto path = file.getFullPathName();

    ASSERT_TRUE (host.processor.startPreview (path, 0.0, 0));
    // Held only to compare addresses: the same object afterwards means that nothing was loaded
    // again.
    const auto* loaded = host.processor.previewSound.get();
    // Rendering a block takes the first restart flag, so the flag checked at the end can only come
    // from the second start.
    host.block();
    ASSERT_FALSE (host.processor.previewRestart.load());

    EXPECT_TRUE (host.processor.startPreview (path, 0.0, 0));
    EXPECT_EQ (host.processor.previewSound.get(), loaded) << "the loaded sound stays";
    EXPECT_TRUE (host.processor.previewRestart.load());
}

TEST (PreviewStart, FileRewrittenInPlaceIsReadAgain)
{
    const auto file = writeWav ("rewritten.wav", constant (1, 4800, 0.25f), 48000.0);
    Host host;
    // At full volume the output equals the file's samples.
    host.processor.volume = 1.0f;
    const auto path = file.getFullPathName();

    ASSERT_TRUE (host.processor.startPreview (path, 0.0, 0));
    EXPECT_FLOAT_EQ (host.block().getSample (0, 10), 0.25f);

    // Same file and size, other samples and modification time.
    {
        const auto other = constant (1, 4800, 0.5f);
        // Writes into the existing file without deleting it, so path and size stay the same and
        // only content and modification time can tell the two apart.
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->setPosition (0) && stream->truncate().wasOk());
        juce::WavAudioFormat wav;
        // The writer takes over the stream. The block around it ends its life before the file is
        // started again, so everything is on disk by then.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (other, 0, other.getNumSamples());
    }
    // Both writes may fall within one step of the file system's clock, which would leave the times
    // equal; five seconds ahead makes them differ for certain.
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0));

    ASSERT_TRUE (host.processor.startPreview (path, 0.0, 0));
    EXPECT_FLOAT_EQ (host.block().getSample (0, 10), 0.5f);
}

TEST (PreviewStart, AnotherLetterCaseIsAnotherFile)
{
    // Needs a file system that tells letter case apart. On one that does not, the second write
    // would replace the first file.
    const auto upper = writeWav ("Case.wav", constant (1, 4800, 0.25f), 48000.0);
    const auto lower = writeWav ("case.wav", constant (1, 4800, 0.5f), 48000.0);
    Host host;
    host.processor.volume = 1.0f;

    ASSERT_TRUE (host.processor.startPreview (upper.getFullPathName(), 0.0, 0));
    EXPECT_FLOAT_EQ (host.block().getSample (0, 10), 0.25f);

    ASSERT_TRUE (host.processor.startPreview (lower.getFullPathName(), 0.0, 0));
    EXPECT_EQ (host.processor.previewFile(), lower.getFullPathName());
    EXPECT_FLOAT_EQ (host.block().getSample (0, 10), 0.5f);
}

TEST (PreviewStart, UnreadableFileLeavesThePreviewAlone)
{
    const auto file = writeWav ("kept.wav", constant (1, 4800, 0.5f), 48000.0);
    const auto notAudio = fixtureFolder().getChildFile ("notes.wav");
    notAudio.replaceWithText ("not a sound");
    Host host;

    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 0.0, 0));

    // Covers a file that is not audio, one that does not exist and a path that is not absolute.
    // Each has to fail before the loaded preview is touched.
    for (const auto& path : { notAudio.getFullPathName(), fixtureFolder().getChildFile ("missing.wav").getFullPathName(),
                              juce::String ("relative.wav") })
    {
        EXPECT_FALSE (host.processor.startPreview (path, 0.0, 0)) << path;
        EXPECT_EQ (host.processor.previewFile(), file.getFullPathName());
    }
}

TEST (PreviewFollow, NewHostTempoStretchesTheKeptLoopAgain)
{
    const auto file = writeWav ("follow.wav", tone (2, 44100, 220.0, 44100.0, 0.5f), 44100.0);
    Host host;

    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 90.0, 8));
    ASSERT_TRUE (waitUntilWritten (host.processor));
    // A block must run first, because followHostTempo() leaves a preview alone that is loaded but
    // not playing.
    host.block();
    host.processor.followHostTempo();
    EXPECT_EQ (host.processor.previewSyncedTempo(), 120.0) << "a tempo within 0.01 BPM changes nothing";

    // The unstretched loop. Every new tempo is stretched from it, so quality does not suffer from
    // stretching a stretched result again.
    const auto kept = host.processor.previewSound->kept;
    host.setTempo (121.0);
    host.block();
    host.processor.followHostTempo();

    EXPECT_EQ (host.processor.previewSyncedTempo(), 121.0);
    EXPECT_EQ (host.processor.previewSound->kept, kept) << "a new tempo only stretches: the file is not read again";
    // 44100 * 90 / 121 is 32801.65, so the new loop has 32802 frames.
    EXPECT_EQ (host.processor.previewSound->frames->length, juce::roundToInt (44100 * 90.0 / 121.0));
    EXPECT_TRUE (host.processor.previewRestart.load());
}

TEST (PreviewFollow, KeptLoopPlayedOnceAgainIsTheFilesSamples)
{
    // Rounded to 16 bits beforehand, so exact equality holds even when the loop is kept in 16
    // bits.
    const auto samples = sixteenBit (tone (2, 44100, 220.0, 44100.0, 0.5f));
    const auto file = writeWav ("kept.wav", samples, 44100.0);
    Host host;

    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 90.0, 8));
    ASSERT_TRUE (host.processor.previewSound->loop);

    // With the switch off the same file has to change from a stretched loop to a single plain
    // pass, so the second start cannot simply restart what is loaded.
    host.processor.previewInTime = false;
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 90.0, 8));

    const auto& sound = *host.processor.previewSound;
    EXPECT_FALSE (sound.loop);
    const auto& played = sound.frames->buffer;
    ASSERT_EQ (played.getNumSamples(), samples.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            ASSERT_EQ (played.getSample (c, i), samples.getSample (c, i)) << "channel " << c << ", frame " << i;
}

TEST (PreviewFollow, StoppedOrOneShotPreviewsAreNotFollowed)
{
    const auto file = writeWav ("still.wav", tone (2, 44100, 220.0, 44100.0, 0.5f), 44100.0);

    // With in-time playing on, the preview is a loop that has been stopped; with it off, it plays
    // once and has no tempo to follow.
    for (const bool inTime : { true, false })
    {
        Host host;
        host.processor.previewInTime = inTime;
        ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 90.0, 8));
        const auto* loaded = host.processor.previewSound.get();

        if (inTime)
            host.processor.stopPreview(); // loaded but not yet playing

        // 130 BPM is well away from the 120 the loop was prepared for, so a preview that was
        // followed would be replaced.
        host.setTempo (130.0);
        host.processor.followHostTempo();
        EXPECT_EQ (host.processor.previewSound.get(), loaded);
    }
}

//==============================================================================
TEST (PreviewMix, MonoSoundPlaysOnBothChannels)
{
    const auto file = writeWav ("mono.wav", tone (1, 9600, 440.0, 48000.0, 0.5f), 48000.0);
    Host host;
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 0.0, 0));

    const auto out = host.block();
    EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.3f);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

    // The position is a fraction of the sound: 480 of 9600 frames is 0.05.
    EXPECT_NEAR (host.processor.previewPosition.load(), 480.0f / 9600.0f, 1.0e-6f);
}

TEST (PreviewMix, OneShotResamplesToTheHostRateAndEndsByItself)
{
    const auto file = writeWav ("short.wav", constant (2, 2400, 0.5f), 24000.0);
    Host host;
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 0.0, 0));

    // One block longer than the sound, so its end falls inside the block and the silence after it
    // can be checked.
    const auto out = host.block (6000);
    int last = 0;
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) != 0.0f)
            last = i;

    // 2400 frames at 24 kHz become 4800 at 48 kHz. Output frame i reads the sound at i / 2, so
    // frame 4798 reaches the last input frame, 2399; one frame either side of 4797 is accepted.
    EXPECT_NEAR (last, 2 * 2400 - 3, 1) << "a 24 kHz sound lasts twice as many frames at 48 kHz";
    EXPECT_FLOAT_EQ (out.getSample (1, 100), 0.5f * 0.8f) << "at the master volume";
    EXPECT_FALSE (host.processor.previewPlaying.load());
}

TEST (PreviewMix, StopFadesOutWithinSixMilliseconds)
{
    const auto file = writeWav ("long.wav", constant (2, 48000, 0.5f), 48000.0);
    Host host;
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 0.0, 0));
    host.block();

    host.processor.stopPreview();
    const auto out = host.block (1024);
    // 288 frames at the host rate.
    const auto sixMs = (int) (hostRate * 0.006);

    EXPECT_LT (out.getSample (0, sixMs / 2), out.getSample (0, 0));
    // Two frames of leeway for the rounding of the fade's length; after that the output must be
    // exactly zero, not merely quiet.
    for (int i = sixMs + 2; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

    EXPECT_FALSE (host.processor.previewPlaying.load());
    // The stopping flag must be cleared as well once the fade is over, or it would still be up
    // when the next preview starts.
    EXPECT_FALSE (host.processor.previewStopping.load());

    EXPECT_TRUE (host.processor.startPreview (file.getFullPathName(), 0.0, 0));
    // 0.5 times the volume 0.8 gives 0.4 on the very first frame, so nothing of the earlier
    // fade-out carries over.
    EXPECT_FLOAT_EQ (host.block().getSample (0, 0), 0.4f) << "starting again plays from the start at full level";
}

TEST (PreviewMix, HostStartRelocksWithFadeInAndSmallDriftIsLeftAlone)
{
    // A 4-beat loop at the host tempo: 2 s, one beat = 24000 frames.
    const auto file = writeWav ("relock.wav", constant (2, 96000, 0.5f), 48000.0);
    Host host;
    host.processor.volume = 1.0f;
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 120.0, 4));
    ASSERT_TRUE (host.processor.previewSound->loop);

    host.block(); // host stopped: plays from its own start
    EXPECT_NEAR (host.processor.previewPosition.load(), 480.0f / 96000.0f, 1.0e-6f);

    // Beat 1 is frame 24000 of the loop while the preview is at 480, so it has to jump. The
    // fade-in from zero hides the break; it lasts 4 ms, 192 frames, so frame 96 is at half level.
    host.setTempo (120.0, true, 1.0); // host starts at beat 1
    auto out = host.block();
    EXPECT_NEAR (host.processor.previewPosition.load(), (24000.0f + 480.0f) / 96000.0f, 1.0e-6f);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 96), 0.25f, 0.01f) << "half way through the 4 ms fade-in";
    EXPECT_FLOAT_EQ (out.getSample (0, 200), 0.5f);

    // The loop is at frame 24480 and the host at 24624. A gap of 144 frames is let be: the loop
    // plays on from its own position, as jumping at every small deviation would be heard.
    host.setTempo (120.0, true, (24480.0 + 144.0) / 24000.0); // 3 ms ahead of the loop
    out = host.block();
    EXPECT_NEAR (host.processor.previewPosition.load(), (24480.0f + 480.0f) / 96000.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f) << "no jump, no fade";

    // Now the gap is 240 frames, from 24960 to 25200, and the loop jumps to the host's position.
    // The limit therefore lies between 3 and 5 ms.
    host.setTempo (120.0, true, (24960.0 + 240.0) / 24000.0); // 5 ms ahead
    host.block();
    EXPECT_NEAR (host.processor.previewPosition.load(), (25200.0f + 480.0f) / 96000.0f, 1.0e-6f);
}

TEST (PreviewMix, LoopPlaysInTimeWithAHostTwentyPercentFaster)
{
    // A 120 BPM loop of 8 beats with a click on every beat, auditioned in a 144 BPM host.
    const auto rate = 44100.0;
    const auto beat = (int) (rate * 0.5);
    const auto file = writeWav ("beats120.wav", clickTrain (2, 8 * beat, beat, rate, 0.9f), rate);
    Host host;
    host.setTempo (144.0);
    ASSERT_TRUE (host.processor.startPreview (file.getFullPathName(), 120.0, 8));
    ASSERT_EQ (host.processor.previewSyncedTempo(), 144.0);
    ASSERT_TRUE (waitUntilWritten (host.processor));

    // The host plays from beat 2.5 for ten seconds, in blocks of 512.
    const auto framesPerBeat = hostRate * 60.0 / 144.0;
    const auto startPpq = 2.5;
    // 937 whole blocks, just under ten seconds. From beat 2.5 they pass the 24 beats from 3 to 26,
    // so asking for 20 clicks leaves some margin.
    const int blockFrames = 512, blocks = (int) (10.0 * hostRate / blockFrames);
    std::vector<float> heard;

    for (int b = 0; b < blocks; ++b)
    {
        // The position is worked out anew from the block number, so no rounding error builds up
        // that could look like drift.
        host.setTempo (144.0, true, startPpq + b * blockFrames / framesPerBeat);
        const auto out = host.block (blockFrames);
        heard.insert (heard.end(), out.getReadPointer (0), out.getReadPointer (0) + blockFrames);
    }

    // The 0.1 s of quiet is 4800 frames, far longer than a burst and far shorter than the 20000
    // frames between beats.
    const auto clicks = onsets (heard.data(), (int) heard.size(), 0.2f, (int) (hostRate * 0.1));
    ASSERT_GE (clicks.size(), 20u);

    for (const auto frame : clicks)
    {
        const auto ppq = startPpq + frame / framesPerBeat;
        // Distance to the nearest beat, in milliseconds; a beat lasts about 417 ms. This also
        // covers every point where the loop wraps, which a lasting error in length would shift
        // further each time.
        const auto offBeatMs = (ppq - std::round (ppq)) * 60000.0 / 144.0;
        EXPECT_LT (std::abs (offBeatMs), 5.0) << "click at frame " << frame;
    }
}

//==============================================================================
TEST (StretchLoop, RefusesAndLeavesTheResultUntouched)
{
    struct Case { const char* name; int channels, frames; double rate, ratio; };
    // Each case breaks one condition and meets the others. The ratio limits 0.25 and 4 are
    // themselves refused, and NaN must not slip through a range test.
    const Case cases[] = {
        { "no channels", 0, 4096, 44100.0, 1.5 }, { "nine channels", 9, 4096, 44100.0, 1.5 },
        { "2047 frames", 1, 2047, 44100.0, 1.5 }, { "ratio 0.25", 1, 4096, 44100.0, 0.25 },
        { "ratio 4", 1, 4096, 44100.0, 4.0 }, { "rate 1000", 1, 4096, 1000.0, 1.5 },
        { "ratio not a number", 1, 4096, 44100.0, std::nan ("") },
    };

    for (const auto& c : cases)
    {
        // Filled beforehand, so resizing or overwriting it in a refused call would show.
        auto result = constant (1, 10, 0.5f);
        EXPECT_FALSE (vd::canStretchLoop (c.channels, c.frames, c.rate, c.ratio)) << c.name;
        EXPECT_FALSE (vd::stretchLoop (constant (c.channels, c.frames, 0.1f), c.rate, c.ratio, result)) << c.name;
        EXPECT_EQ (result.getNumSamples(), 10) << c.name;
        EXPECT_EQ (result.getSample (0, 3), 0.5f) << c.name;
    }
}

TEST (StretchLoop, ResultLengthIsTheRoundedProduct)
{
    struct Case { int channels, frames; double rate, ratio; };
    // The first case sits just inside the lower limits of frames, rate and ratio; the fourth has
    // the most channels allowed and a ratio just below 4. 12345 * 1.337 is 16505.27, so that
    // result has 16505 frames.
    const Case cases[] = { { 1, 2048, 1001.0, 0.2501 }, { 2, 44100, 44100.0, 0.75 }, { 2, 12345, 48000.0, 1.337 },
                           { 8, 3000, 22050.0, 3.999 }, { 1, 96000, 96000.0, 0.8 } };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> result;
        EXPECT_TRUE (vd::canStretchLoop (c.channels, c.frames, c.rate, c.ratio));
        ASSERT_TRUE (vd::stretchLoop (tone (c.channels, c.frames, 200.0, c.rate, 0.5f), c.rate, c.ratio, result));
        EXPECT_EQ (result.getNumChannels(), c.channels);
        EXPECT_EQ (result.getNumSamples(), juce::roundToInt (c.frames * c.ratio)) << c.frames << " x " << c.ratio;
        EXPECT_TRUE (vdtest::allFinite (result));
    }
}

TEST (StretchLoop, LoopGoingAboveOneIsScaledToAPeakOfOne)
{
    const auto rate = 44100.0;
    // The clicks start at 1.6, well above full scale, in a loop of four half-second beats.
    const auto loop = clickTrain (2, 4 * 22050, 22050, rate, 1.6f);

    for (const auto ratio : { 0.8, 1.25 })
    {
        juce::AudioBuffer<float> result;
        ASSERT_TRUE (vd::stretchLoop (loop, rate, ratio, result));
        EXPECT_NEAR (vdtest::peak (result), 1.0f, 1.0e-5f) << ratio;
    }
}

TEST (StretchLoop, CompactLoopStretchesLikeItsFloats)
{
    const auto rate = 44100.0;
    // Rounded first so that the compact copy loses nothing; any difference found later then comes
    // from the way the loop is read.
    const auto loop = sixteenBit (clickTrain (2, (int) (rate * 3), (int) (rate * 0.5), rate, 0.9f));
    const vd::CompactAudio compact (loop);

    for (const auto ratio : { 0.8, 1.25 })
    {
        const auto length = vd::stretchedLength (loop.getNumSamples(), ratio);
        vd::LoopFrames fromFloats (2, length, 0), fromCompact (2, length, 0);
        // Each run gets a stretcher of its own, so neither starts from what the other left behind.
        ASSERT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop), rate, *vd::createTimeStretcher(), fromFloats, [] { return true; }));
        ASSERT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (compact), rate, *vd::createTimeStretcher(), fromCompact, [] { return true; }));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (fromCompact.buffer.getSample (c, i), fromFloats.buffer.getSample (c, i)) << ratio << ", frame " << i;
    }
}

// At 96 kHz too, where the engine runs at half the rate.
TEST (TimeStretcher, WritesExactlyTheFramesAskedForAndStaysAligned)
{
    for (const auto rate : { 48000.0, 96000.0 })
    {
        const auto inFrames = (int) (rate * 2.0);
        // Half a second apart in two seconds of input gives four clicks, the first at frame 0.
        const auto spacing = (int) (rate * 0.5);
        const auto input = clickTrain (2, inFrames, spacing, rate, 0.9f);

        // One frame more or less than a round ratio, 72001 and 143999 at 48 kHz, so a stretcher
        // that delivers only whole steps cannot hit the count by chance.
        for (const auto outFrames : { inFrames * 3 / 4 + 1, inFrames * 3 / 2 - 1 })
        {
            const auto stretcher = vd::createTimeStretcher();
            stretcher->begin (2, rate, inFrames, outFrames, vd::TimeStretcher::Detail::tones);
            // The extra 4096 frames leave room for a full request even after the last wanted
            // frame, so a stretcher that writes too much is caught by the count below.
            juce::AudioBuffer<float> output (2, outFrames + 4096);
            int written = 0;

            // Fetches what is ready and appends it; false means there is nothing more for now.
            const auto take = [&]
            {
                float* out[] = { output.getWritePointer (0, written), output.getWritePointer (1, written) };
                const auto got = stretcher->retrieve (out, 4096);
                written += got;
                return got > 0;
            };

            for (int fed = 0; fed < inFrames;)
            {
                const auto count = juce::jmin (1000, inFrames - fed);
                const float* in[] = { input.getReadPointer (0, fed), input.getReadPointer (1, fed) };
                // The pointers are taken before this and the comparison made after it, so the
                // last-piece flag is true exactly for the piece that completes the input.
                fed += count;
                stretcher->process (in, count, fed == inFrames);
                // Drained after every piece; after the final one this also collects the tail.
                while (take()) {}
            }

            EXPECT_EQ (written, outFrames) << "every asked-for frame is written, and nothing after";

            const auto clicks = onsets (output.getReadPointer (0), outFrames, 0.2f, 2000);
            ASSERT_EQ (clicks.size(), 4u) << outFrames << ": " << ::testing::PrintToString (clicks);
            // Click k must lie at its input position scaled by the length ratio. At 48 kHz with
            // 72001 frames click 1 belongs at 24000 * 72001 / 96000 = 18000.25. The tolerance is 5
            // ms, 240 frames there and 480 at 96 kHz.
            for (size_t k = 0; k < clicks.size(); ++k)
                EXPECT_NEAR (clicks[k], k * (double) spacing * outFrames / inFrames, rate * 0.005) << outFrames << ", click " << k;
        }
    }
}
