/*
 * Checks that a loop preview, stretched to the host's tempo on a worker, sounds only where frames
 * are already written, joins at the host's beat and gives way to newer requests. Each test writes
 * a WAV file, starts a preview through Host and renders blocks itself while a NearestStretcher
 * serves the worker. Both sides share one StretcherControl, whose atomics and event let a test
 * freeze or slow the stretch at a chosen point. The loops are ramps or constants, so a rendered
 * value can be traced back to its source.
 */
#include <gtest/gtest.h>

#include "PreviewHost.h"
#include "platform/TimeStretcher.h"
#include "processor/VendaroProcessor.h"

namespace
{
constexpr double rate = 48000.0;

/** What the test stretchers share with the test: where to hold, how many exist, how many
    were made. */
struct StretcherControl
{
    // A negative value turns holding off, and 0 blocks the first retrieve before it gives a frame.
    // It is read afresh on each retrieve, so a change also reaches a stretch that is already
    // running.
    std::atomic<int> holdAt { -1 };
    std::atomic<bool> holding { false };
    // Manual reset: once signalled it stays signalled, so later holds pass straight through and a
    // test can hold only up to its first release.
    juce::WaitableEvent release { true };
    std::atomic<int> live { 0 }, made { 0 };
    std::atomic<int> millisecondsPerBlock { 0 };
};

/** Stretches by taking, for output frame n, input frame n x input / output: exact and
    simple to predict. Holds (blocking) once it has given holdAt frames, until released. */
class NearestStretcher final : public vd::TimeStretcher
{
public:
    explicit NearestStretcher (std::shared_ptr<StretcherControl> c) : control (std::move (c))
    {
        ++control->live;
        ++control->made;
    }

    ~NearestStretcher() override { --control->live; }

    void begin (int channels, double, int inputFrames, int outputFrames, Detail) override
    {
        input.assign ((size_t) channels, {});
        inFrames = inputFrames;
        outFrames = outputFrames;
    }

    void process (const float* const* in, int frames, bool) override
    {
        for (size_t c = 0; c < input.size(); ++c)
            input[c].insert (input[c].end(), in[c], in[c] + frames);
    }

    int retrieve (float* const* output, int frames) override
    {
        // The hold is checked only on entry, so given can pass holdAt by up to one call's worth of
        // frames. Tests therefore read the written count instead of assuming it equals holdAt.
        if (const auto hold = control->holdAt.load(); hold >= 0 && given >= hold)
        {
            control->holding = true;
            control->release.wait (-1);
        }

        juce::Thread::sleep (control->millisecondsPerBlock.load());
        int n = 0;

        // given carries on from the previous call. With outFrames at 0 the loop is never entered,
        // so the division below cannot be by zero.
        for (; n < frames && given < outFrames; ++n, ++given)
        {
            // For 96000 frames in and 72000 out, output frame 3 takes input frame 4, and frame 2
            // takes 2 (2.67 cut down). The product reaches about 6.9e9 there, too large for 32
            // bits, hence the cast before multiplying.
            const auto from = (size_t) ((juce::int64) given * inFrames / outFrames);

            // The source frame has not been fed yet: return a short count and leave given alone,
            // so that a later call retries the same frame.
            if (from >= input.front().size())
                break;

            for (size_t c = 0; c < input.size(); ++c)
                output[c][n] = input[c][from];
        }

        return n;
    }

private:
    std::shared_ptr<StretcherControl> control;
    std::vector<std::vector<float>> input;
    // begin does not reset given, so one instance serves one stretch.
    int inFrames = 0, outFrames = 0, given = 0;
};

juce::File writeLoop (const juce::String& name, const juce::AudioBuffer<float>& samples)
{
    auto folder = vdtest::testRoot().getChildFile ("preview-worker");
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // file, so a failed write is recorded and the test runs on.
    EXPECT_TRUE (vdtest::writeWav (file, samples, rate));
    return file;
}

/** Loop frame i holds i / frames: any frame of a stretch tells where it came from. */
juce::AudioBuffer<float> rampLoop (int frames)
{
    return vdtest::makeBuffer (1, frames, [frames] (int i) { return (float) i / (float) frames; });
}

/** A processor whose preview worker uses test stretchers, in a 48 kHz host at 120 BPM. */
struct Host
{
    std::shared_ptr<StretcherControl> control = std::make_shared<StretcherControl>();
    std::unique_ptr<VendaroProcessor> processor = std::make_unique<VendaroProcessor>();
    vdtest::FixedPlayHead head;

    explicit Host (bool nearest = true)
    {
        processor->prepareToPlay (rate, 512);
        processor->setPlayHead (&head);
        processor->volume = 1.0f;
        setTempo (120.0);

        // The factory holds its own reference to the control and hands one to each stretcher, so a
        // stretcher on the worker can still use it whatever the test has let go.
        if (nearest)
            processor->previewWorker.setStretcherFactory ([c = control] { return std::make_unique<NearestStretcher> (c); });
    }

    // Runs before the members are destroyed, so a stretch still held, for instance after a failed
    // ASSERT left the test early, is let go before the processor goes away.
    ~Host() { control->release.signal(); }

    void setTempo (double bpm, bool playing = false, double ppq = 0.0)
    {
        vdtest::setHostTempo (head, *processor, bpm, playing, ppq);
    }

    juce::AudioBuffer<float> block (int frames = 480)
    {
        return vdtest::renderBlock (*processor, frames);
    }

    // Looks up the current sound on each call, so after a new preview or tempo change it gives the
    // new frames. The reference keeps nothing alive; don't store it across such a change.
    vd::LoopFrames& frames() { return *processor->previewSound->frames; }

    bool waitUntil (const std::function<bool()>& condition) { return vdtest::waitUntil (condition); }
};
}

//==============================================================================
TEST (InTimePreview, BlocksPlayOnlyPublishedFramesAndWaitForTheRest)
{
    // 4 beats at 90 BPM in a 120 BPM host: stretched by 0.75 to 72000 frames.
    const auto file = writeLoop ("ramp.wav", rampLoop (96000));
    Host host;
    host.control->holdAt = 30000;

    ASSERT_TRUE (host.processor->startPreview (file.getFullPathName(), 90.0, 4));
    ASSERT_TRUE (host.waitUntil ([&] { return host.control->holding.load(); }));
    const auto written = host.frames().written.load();
    ASSERT_GT (written, 1000);
    ASSERT_LT (written, 72000) << "held back";

    // The host is stopped: playback runs through the written frames and waits at the first
    // one missing, in silence.
    const auto out = host.block (written + 2000);
    EXPECT_TRUE (host.processor->previewPlaying.load()) << "waiting still counts as playing";

    // Output frame 30000 comes from source frame 40000, which holds 0.4167. The tolerance of
    // 2.0e-4 is about 19 source frames of this ramp. Frame written - 1 is checked by neither loop.
    for (int k = 0; k < written - 1; ++k)
        ASSERT_NEAR (out.getSample (0, k), k / 0.75f / 96000.0f, 2.0e-4f) << "frame " << k;

    for (int k = written; k < out.getNumSamples(); ++k)
        ASSERT_EQ (out.getSample (0, k), 0.0f) << "frame " << k << " is not written yet";

    host.control->release.signal();
    ASSERT_TRUE (host.waitUntil ([&] { return host.frames().isComplete(); }));
    const auto resumed = host.block (480);
    EXPECT_NEAR (resumed.getSample (0, 0), (written - 1) / 0.75f / 96000.0f, 2.0e-4f) << "it goes on where it waited";
}

TEST (InTimePreview, StartsWritingWhereThePlayingHostIs)
{
    const auto file = writeLoop ("ramp.wav", rampLoop (96000));
    Host host;
    host.setTempo (120.0, true, 6.0); // beat 2 of the 4-beat loop
    host.block();
    host.control->holdAt = 20000;

    ASSERT_TRUE (host.processor->startPreview (file.getFullPathName(), 90.0, 4));
    ASSERT_TRUE (host.waitUntil ([&] { return host.frames().written.load() > 2000; }));
    // Beat 6 is 2 beats into the 4-beat loop, so halfway through its 72000 frames.
    EXPECT_NEAR (host.frames().firstFrame, 36000, 2);

    // One 480-frame block later at 24000 frames per beat is 0.02 beats. That is 0.02 / 4 of the
    // 72000-frame loop, or 360 frames, hence 36360 below.
    host.setTempo (120.0, true, 6.0 + 480.0 / 24000.0);
    const auto out = host.block (960);
    EXPECT_NEAR (out.getSample (0, 500), (36360.0f + 500.0f) / 0.75f / 96000.0f, 2.0e-4f) << "at the host's beat";
}

TEST (InTimePreview, NewerRequestReplacesARunningStretchWhoseResultNeverSounds)
{
    const auto older = writeLoop ("older.wav", vdtest::makeBuffer (1, 96000, [] (int) { return 0.25f; }));
    const auto newer = writeLoop ("newer.wav", vdtest::makeBuffer (1, 96000, [] (int) { return 0.5f; }));

    Host host;
    host.control->holdAt = 12000;
    ASSERT_TRUE (host.processor->startPreview (older.getFullPathName(), 90.0, 4));
    host.block();
    ASSERT_TRUE (host.waitUntil ([&] { return host.frames().written.load() > 0; }));
    // A weak reference, so that watching the older frames does not itself keep them alive.
    std::weak_ptr<vd::LoopFrames> olderFrames = host.processor->previewSound->frames;

    // Must come before the newer request, or its stretcher could hold too. The older one is
    // already blocked and is released only after it has been replaced, so it finishes late on
    // purpose.
    host.control->holdAt = -1;
    ASSERT_TRUE (host.processor->startPreview (newer.getFullPathName(), 90.0, 4));
    host.control->release.signal();

    ASSERT_TRUE (host.waitUntil ([&] { return host.frames().isComplete() && olderFrames.expired(); }))
        << "the older stretch is dropped and freed";
    const auto out = host.block (4800);

    for (int k = 0; k < out.getNumSamples(); ++k)
        ASSERT_EQ (out.getSample (0, k), 0.5f) << "frame " << k;
}

TEST (InTimePreview, TempoChangeKeepsTheOldLoopSoundingUntilTheNewOneCan)
{
    const auto file = writeLoop ("ramp.wav", rampLoop (96000));
    Host host;
    ASSERT_TRUE (host.processor->startPreview (file.getFullPathName(), 90.0, 4));
    ASSERT_TRUE (host.waitUntil ([&] { return host.frames().isComplete(); }));
    host.block();

    host.control->holdAt = 0; // the new stretch writes nothing yet
    host.setTempo (100.0);
    host.block();
    host.processor->followHostTempo();
    ASSERT_EQ (host.processor->previewSyncedTempo(), 100.0) << "the tempo being prepared";

    // Nothing of the new loop is written, so what sounds is the old one, at the same place
    // in the loop (its frame 1000 / 1.2, which holds what the new one's frame 1000 will).
    const auto out = host.block (4800);
    EXPECT_EQ (host.frames().written.load(), 0);
    // At 100 BPM the factor is 90 / 100 = 0.9, giving 86400 frames against 72000 before. Positions
    // are counted from the start of this 4800-frame block.
    EXPECT_NEAR (out.getSample (0, 1000), 1000.0f / 0.9f / 96000.0f, 2.0e-4f);

    host.control->release.signal();
    ASSERT_TRUE (host.waitUntil ([&] { return host.frames().isComplete(); }));
    const auto handover = host.block (480);
    EXPECT_EQ (handover.getSample (0, 0), 0.0f) << "the new loop's first frame fades in";
    EXPECT_GT (handover.getSample (0, 479), 0.0f);
    const auto after = host.block (480);
    // 4800 + 480 + 479 frames have passed since the count began, which is 4800 + 959.
    EXPECT_NEAR (after.getSample (0, 479), (4800.0f + 959.0f) / 0.9f / 96000.0f, 2.0e-4f) << "now the new one, in line";
}

TEST (InTimePreview, TempoRampStartsOnlyAHandfulOfPreparations)
{
    const auto file = writeLoop ("ramp.wav", rampLoop (96000));
    Host host;
    host.control->millisecondsPerBlock = 1;

    ASSERT_TRUE (host.processor->startPreview (file.getFullPathName(), 120.0, 4)); // at the host tempo: no stretch
    host.block();

    for (int tick = 1; tick <= 200; ++tick)
    {
        host.setTempo (120.0 + tick * 0.1, true, tick * 0.01);
        host.block();
        // Both values are taken before followHostTempo, which may replace the sound. Afterwards
        // the old pointer is only compared, never followed.
        const auto* before = host.processor->previewSound.get();
        const auto beforeWritten = before->frames->isComplete();
        host.processor->followHostTempo();

        if (host.processor->previewSound.get() != before)
            EXPECT_TRUE (beforeWritten) << "tick " << tick << ": a preparation started while another was pending";

        juce::Thread::sleep (1);
    }

    // The first preview needed no stretch, so made counts those the ramp caused: 200 tempo steps
    // may start at most 10.
    EXPECT_GE (host.control->made.load(), 1);
    EXPECT_LE (host.control->made.load(), 10);

    // The last steps may have come while a stretch was pending, so the wait keeps rendering and
    // following until the tempo reaches 140, the end of the ramp.
    ASSERT_TRUE (host.waitUntil ([&]
    {
        host.block();
        host.processor->followHostTempo();
        return host.frames().isComplete() && std::abs (host.processor->previewSyncedTempo() - 140.0) < 1.0e-9;
    })) << "the newest tempo wins";
}

TEST (InTimePreview, ProcessorDestroyedWhileAStretchRunsStopsTheWorker)
{
    const auto file = writeLoop ("long.wav", rampLoop (480000));
    Host host;
    host.control->millisecondsPerBlock = 5;

    ASSERT_TRUE (host.processor->startPreview (file.getFullPathName(), 90.0, 16));
    // Makes sure a stretcher exists before the processor is destroyed. Nothing is held here, only
    // slowed by 5 ms per retrieve, so no release is needed to end it.
    ASSERT_TRUE (host.waitUntil ([&] { return host.control->live.load() == 1; }));
    std::weak_ptr<vd::LoopFrames> frames = host.processor->previewSound->frames;

    const auto start = juce::Time::getMillisecondCounter();
    host.processor.reset();

    // The counter is unsigned, so the difference stays right even if it wraps between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u) << "stopped, not killed after its time-out";
    EXPECT_EQ (host.control->live.load(), 0);
    EXPECT_TRUE (frames.expired());
}
