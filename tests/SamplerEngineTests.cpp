/*
 * Drives the sampler engine with synthetic sounds and MIDI blocks, then inspects both the audio it
 * renders and the state of its voices. A small fixture owns an engine and its settings, and each
 * block is processed with the settings as they stand at that moment, so tests change them between
 * blocks. Sounds and engine share one sample rate, which makes the root key advance one source
 * frame per output frame and lets positions be predicted exactly. The rendering tests compare the
 * engine with a plain model that works frame by frame, and chords with the sum of their notes.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/SamplerEngine.h"

namespace
{
constexpr double rate = 48000.0;

// The value function gets the frame index. The sound's rate equals the engine's, so no rate
// conversion enters the expected speeds.
std::unique_ptr<LoadedSound> makeSound (int frames, const std::function<float (int)>& value, int channels = 1)
{
    auto sound = std::make_unique<LoadedSound>();
    sound->buffer = vdtest::makeBuffer (channels, frames, value);
    sound->sampleRate = rate;
    return sound;
}

// A constant signal makes the output 0.5 times the gain wherever the voice reads, so level tests
// needn't know the position.
float half (int) { return 0.5f; }

// Full velocity sensitivity off, so that every voice plays at full level.
SamplerSettings plainSettings()
{
    SamplerSettings settings;
    settings.velocity = 0.0f;
    return settings;
}

// Holds one engine with a sound already set. Voices keep their state from call to call, so the
// order of the play and render calls in a test is its timeline.
struct Fixture
{
    // Key 60 plays at the original speed by default, and a tempo of 0 means the sound has none to
    // follow.
    explicit Fixture (std::unique_ptr<LoadedSound> sound, int rootNote = 60, double bpm = 0.0)
    {
        engine.setSampleRate (rate);
        engine.setSound (std::move (sound), rootNote, bpm);
    }

    // Starts from a cleared buffer, so what comes back is this block's output alone. The engine's
    // return value is kept in taken, where the tests with a busy lock look at it.
    juce::AudioBuffer<float> render (const juce::MidiBuffer& midi, int frames = 256)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        buffer.clear();
        taken = engine.process (buffer, midi, settings);
        return buffer;
    }

    juce::AudioBuffer<float> play (const juce::MidiMessage& message, int frames = 256)
    {
        return render (vdtest::midiWith (message), frames);
    }

    /** Renders frames in blocks of at most 512. */
    void run (int frames)
    {
        for (; frames > 0; frames -= 512)
            render ({}, juce::jmin (512, frames));
    }

    int activeVoices() const
    {
        int count = 0;

        for (int v = 0; v < SamplerEngine::numVoices; ++v)
            count += engine.voice (v).active ? 1 : 0;

        return count;
    }

    SamplerEngine engine;
    SamplerSettings settings = plainSettings();
    bool taken = false;
};

juce::MidiMessage on (int key) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) 127); }
juce::MidiMessage off (int key) { return juce::MidiMessage::noteOff (1, key); }
}

TEST (SamplerSlices, SixteenSlicesOnKeys36To51)
{
    // Keys 35 and 52 lie just outside the sixteen slices and must start no voice.
    for (const int key : { 35, 36, 43, 51, 52 })
    {
        Fixture f (makeSound (16000, half));
        f.settings.mode = 2;
        f.settings.slices = 16;
        f.settings.transpose = 12.0f; // plays at twice the speed whatever the root note
        f.play (on (key), 1);

        if (key < 36 || key > 51)
        {
            EXPECT_EQ (f.activeVoices(), 0) << key;
            continue;
        }

        // Slices divide the 15999 steps between the first and last frame, 999.9375 each. Key 43 is
        // slice 7 and starts at 6999.5625.
        const auto width = 15999.0 / 16.0;
        const auto& voice = f.engine.voice (0);
        EXPECT_DOUBLE_EQ (voice.regionStart, (key - 36) * width) << key;
        EXPECT_DOUBLE_EQ (voice.regionEnd, (key - 35) * width) << key;
        // One output frame has been rendered at double speed, hence 2 source frames.
        EXPECT_NEAR (voice.position, voice.regionStart + 2.0, 1.0e-9) << key;

        // After 101 frames the voice is 202 source frames into a slice of about 1000, so it must
        // still play. The next 600 take it past the end.
        f.play (off (key), 100);
        EXPECT_TRUE (voice.active) << key << ": a slice plays on after its note-off";
        f.run (600);
        EXPECT_FALSE (voice.active) << key << ": and stops at its end";
    }
}

TEST (SamplerGlide, MonoGlideTakesOneStepPerFrame)
{
    // Two seconds of sound, so the voice can't run out during the glide.
    Fixture f (makeSound (96000, half));
    f.settings.voices = 1;
    // 100 ms at 48 kHz is 4800 frames, the number of steps the glide takes.
    f.settings.glide = 100.0f;
    f.settings.sustain = 1.0f;

    f.play (on (60), 4800);
    const auto& voice = f.engine.voice (0);
    EXPECT_EQ (voice.pitch, 0.0) << "the first note glides from the last pitch, 0";

    // Stops one frame short of the full glide: 4799 of 4800 steps put the pitch at 11.9975
    // semitones.
    f.play (on (72), 4799);
    EXPECT_EQ (voice.glideLeft, 1);
    EXPECT_NEAR (voice.pitch, 12.0 * 4799.0 / 4800.0, 1.0e-9);

    f.render ({}, 1);
    EXPECT_EQ (voice.glideLeft, 0);
    // Compared exactly, since the last step has to land on the target without leftover rounding
    // from the steps before.
    EXPECT_EQ (voice.pitch, 12.0);
}

TEST (SamplerVoicing, LegatoKeepsTheAttackWhileMonoRestartsIt)
{
    // A setting of 1 is mono and 2 is legato; both keep to a single voice and differ in whether a
    // new key restarts the envelope.
    for (const int voices : { 1, 2 })
    {
        Fixture f (makeSound (96000, half));
        f.settings.voices = voices;
        f.play (on (60));
        // The serial changes with each new attack, so comparing copies of it tells a restart from
        // a mere change of pitch.
        const auto first = f.engine.voice (0).serial;

        f.play (on (64));
        EXPECT_EQ (f.engine.voice (0).note, 64);
        EXPECT_EQ (f.engine.voice (0).serial == first, voices == 2) << voices;
    }
}

TEST (SamplerVoicing, ReleasingTheLastKeyReturnsToTheHeldOne)
{
    for (const int voices : { 1, 2 })
    {
        Fixture f (makeSound (96000, half));
        f.settings.voices = voices;
        f.play (on (60));
        f.play (on (64));
        // Taken after the second key, because in mono that key has already started a new attack.
        const auto serial = f.engine.voice (0).serial;

        f.play (off (64));
        const auto& voice = f.engine.voice (0);
        EXPECT_EQ (voice.note, 60) << voices;
        EXPECT_EQ (voice.serial, serial) << voices << ": no new attack";
        EXPECT_TRUE (voice.held) << voices;

        f.play (off (60));
        EXPECT_FALSE (voice.held) << voices;
        EXPECT_TRUE (voice.active) << voices << ": releasing";
        // The voice has used far less than its 96000 frames by then, so it stops because its
        // release ended and not because the sound did.
        f.run (24000);
        EXPECT_FALSE (voice.active) << voices;
    }
}

TEST (SamplerVoicing, NinthPolyNoteTakesTheVoiceStartedFirst)
{
    Fixture f (makeSound (96000, half));

    // Keys 60 to 67 fill the eight voices in order. The ninth, 68, has to replace the note in
    // voice 0, the oldest, and leave the others alone.
    for (int n = 0; n < 9; ++n)
        f.play (on (60 + n), 16);

    EXPECT_EQ (f.activeVoices(), 8);
    EXPECT_EQ (f.engine.voice (0).note, 68);

    for (int v = 1; v < 8; ++v)
        EXPECT_EQ (f.engine.voice (v).note, 60 + v);
}

TEST (SamplerLoop, CrossfadedLoopHasNoJump)
{
    // A rising ramp: an uncrossfaded wrap from 0.75 back to 0.25 would jump by 0.5.
    Fixture f (makeSound (48000, [] (int i) { return (float) i / 48000.0f; }));
    f.settings.loop = true;
    f.settings.loopStart = 0.25f;
    f.settings.loopEnd = 0.75f;

    // The comparison starts from the last sample of the first block, which keeps the rise of the
    // attack out of the measured steps.
    float previous = f.play (on (60), 512).getSample (0, 511);
    float largestStep = 0.0f;

    // The loop runs from frame 12000 to 36000. These 153600 frames pass its end five times, and
    // steps across block borders are measured too.
    for (int block = 0; block < 300; ++block)
    {
        const auto buffer = f.render ({}, 512);

        for (int i = 0; i < 512; ++i)
        {
            largestStep = juce::jmax (largestStep, std::abs (buffer.getSample (0, i) - previous));
            previous = buffer.getSample (0, i);
        }
    }

    EXPECT_TRUE (f.engine.voice (0).active) << "looping past the sound's end";
    // The ramp alone moves by about 0.00002 a frame. Spreading the drop of 0.5 over a 10 ms
    // crossfade, 480 frames, gives about 0.001, well below this bound and far from a bare jump.
    EXPECT_LT (largestStep, 0.005f);
}

TEST (SamplerLoop, LoopOfSixtyFourFramesOrLessDoesNotLoop)
{
    Fixture f (makeSound (48000, half));
    f.settings.loop = true;
    f.settings.loopStart = 0.5f;
    // The loop is 32 frames long. It counts as no loop, so the voice runs on to the end of the
    // sound and stops.
    f.settings.loopEnd = 0.5f + 32.0f / 48000.0f;

    f.play (on (60), 512);
    f.run (48000);
    EXPECT_FALSE (f.engine.voice (0).active);
}

TEST (SamplerLevel, VolumeExtremes)
{
    // -100 dB and below is true silence, not just a small gain. At -6 dB the gain is 10 to the
    // power of -0.3, about 0.501, so 0.5 becomes about 0.251.
    const std::pair<float, float> cases[] = { { -100.0f, 0.0f }, { -120.0f, 0.0f }, { 0.0f, 0.5f },
                                              { -6.0f, 0.5f * std::pow (10.0f, -0.3f) } };

    for (const auto& [decibels, expected] : cases)
    {
        Fixture f (makeSound (48000, half));
        f.settings.volume = decibels;
        const auto buffer = f.play (on (60), 1024);
        // Frame 1000 is about 21 ms in, after the attack. The sound is mono, so this also shows
        // that it reaches both output channels.
        EXPECT_NEAR (buffer.getSample (0, 1000), expected, 1.0e-5f) << decibels;
        EXPECT_NEAR (buffer.getSample (1, 1000), expected, 1.0e-5f) << decibels;
    }
}

TEST (SamplerPitch, BendAndTempoChangeTheSpeed)
{
    struct Case
    {
        const char* name;
        int wheel;
        bool followTempo;
        double soundBpm, hostBpm;
        double speed;
    };

    // The wheel spans two semitones each way and its top is 8191 of 8192 steps, just short of the
    // full bend. The tempo ratio is host over sound: 200 / 40 is 5 and stops at 4, and 20 / 120 is
    // about 0.17 and stops at 0.25. An unusable tempo on either side leaves the speed at 1.
    const Case cases[] = {
        { "wheel at the top", 16383, false, 0.0, 0.0, std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) },
        { "wheel at the bottom", 0, false, 0.0, 0.0, std::pow (2.0, -2.0 / 12.0) },
        { "wheel centred", 8192, false, 0.0, 0.0, 1.0 },
        { "120 BPM sound in a 90 BPM host", 8192, true, 120.0, 90.0, 0.75 },
        { "40 BPM sound in a 200 BPM host is held at 4x", 8192, true, 40.0, 200.0, 4.0 },
        { "120 BPM sound in a 20 BPM host is held at 0.25x", 8192, true, 120.0, 20.0, 0.25 },
        { "tempo following off", 8192, false, 120.0, 90.0, 1.0 },
        { "sound tempo outside 20..999", 8192, true, 10.0, 90.0, 1.0 },
        { "host gives no tempo", 8192, true, 120.0, 0.0, 1.0 },
        { "host tempo not finite", 8192, true, 120.0, std::numeric_limits<double>::quiet_NaN(), 1.0 },
    };

    for (const auto& c : cases)
    {
        Fixture f (makeSound (96000, half), 60, c.soundBpm);
        f.settings.followTempo = c.followTempo;
        f.settings.hostBpm = c.hostBpm;

        // Both events fall on frame 0, and MidiBuffer keeps the order of insertion for equal
        // times, so the bend is in force when the note starts.
        auto midi = vdtest::midiWith (juce::MidiMessage::pitchWheel (1, c.wheel));
        midi.addEvent (on (60), 0);
        f.render (midi, 1000);
        // The position adds up the speed over 1000 frames, which makes even a small error in speed
        // visible.
        EXPECT_NEAR (f.engine.voice (0).position, 1000.0 * c.speed, 1.0e-6) << c.name;
    }
}

TEST (SamplerBusy, NotesOfABusyBlockAreCarriedToTheNext)
{
    Fixture f (makeSound (96000, half));
    f.play (on (60));
    const auto& voice = f.engine.voice (0);

    {
        // The test holds the engine's lock on the same thread that calls process. A SpinLock can't
        // be entered twice, so process may only try the lock; waiting for it would hang here.
        const juce::SpinLock::ScopedLockType held (f.engine.lock);
        auto midi = vdtest::midiWith (off (60), 10);
        midi.addEvent (on (64), 20);
        const auto buffer = f.render (midi);
        // True although the block is silent: the messages were stored for later, which counts as
        // taken.
        EXPECT_TRUE (f.taken);
        EXPECT_EQ (vdtest::peak (buffer), 0.0f);
        EXPECT_TRUE (voice.held) << "nothing happens while the lock is busy";
    }

    f.render ({});
    EXPECT_FALSE (voice.held) << "the note-off still releases";
    // The new note goes to voice 1, since voice 0 is still releasing the old one.
    EXPECT_TRUE (f.engine.voice (1).active);
    EXPECT_EQ (f.engine.voice (1).note, 64);

    f.play (off (64));
    f.run (24000);
    EXPECT_EQ (f.activeVoices(), 0) << "no note hangs";
}

TEST (SamplerBusy, MessagesBeyondTheRoomReleaseEveryVoice)
{
    Fixture f (makeSound (96000, half));
    f.play (on (60));

    {
        const juce::SpinLock::ScopedLockType held (f.engine.lock);
        juce::MidiBuffer flood;

        // One message more than the carry-over can store. The modulos keep the controller value
        // within 7 bits and the time within the block of 256 frames.
        for (int i = 0; i <= MidiCarryOver::capacity; ++i)
            flood.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i % 256);

        f.render (flood);
        EXPECT_FALSE (f.taken);
    }

    // A note-off may have been among the messages that didn't fit, so the engine releases every
    // voice at its next chance. None of the messages sent here would do that by itself.
    f.render ({});
    EXPECT_FALSE (f.engine.voice (0).held);
    f.run (24000);
    EXPECT_EQ (f.activeVoices(), 0);
}

TEST (SamplerMidi, AllNotesOffAndAllSoundOffReleaseEveryVoice)
{
    // The second message comes on channel 3 while the note is on channel 1, so the release doesn't
    // depend on the channel.
    for (const auto& message : { juce::MidiMessage::allNotesOff (1), juce::MidiMessage::allSoundOff (3) })
    {
        Fixture f (makeSound (96000, half));
        // Legato is chosen because a key that was still counted as held would let the next note
        // keep the old serial, and the check below would fail.
        f.settings.voices = 2;
        f.play (on (60));
        f.play (message);
        const auto& voice = f.engine.voice (0);
        EXPECT_FALSE (voice.held);
        EXPECT_TRUE (voice.active) << "releasing";

        const auto serial = voice.serial;
        f.play (on (62));
        EXPECT_NE (voice.serial, serial) << "a fresh attack, not a legato onto a released voice";
        EXPECT_TRUE (voice.held);
    }
}

TEST (SamplerSound, SoundsTooShortOrAbsentAreIgnored)
{
    // Built without the fixture, whose constructor would give it a sound.
    SamplerEngine empty;
    empty.setSampleRate (rate);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    EXPECT_TRUE (empty.process (buffer, vdtest::midiWith (on (60)), plainSettings()));
    EXPECT_TRUE (empty.buildOverview().empty());
    EXPECT_TRUE (empty.soundFile().isEmpty());

    empty.setSound (makeSound (48000, half), 60, 0.0);
    // The same buffer is used again, still silent, with no new note. Sound here could come only
    // from the note played before there was a sound.
    empty.process (buffer, {}, plainSettings());
    EXPECT_EQ (vdtest::peak (buffer), 0.0f) << "a note-on without a sound is not remembered";

    // One frame has no neighbour to interpolate towards, so no voice starts, and the published
    // position stays at -1, the mark of an idle voice.
    Fixture oneFrame (makeSound (1, half));
    EXPECT_EQ (vdtest::peak (oneFrame.play (on (60))), 0.0f);
    EXPECT_EQ (oneFrame.activeVoices(), 0);
    EXPECT_EQ (oneFrame.engine.voicePositions[0].load(), -1.0f);
}

TEST (SamplerSound, NewSoundSilencesVoicesAndClampsRootAndTempo)
{
    Fixture f (makeSound (96000, half));
    f.play (on (60));
    ASSERT_EQ (f.activeVoices(), 1);
    EXPECT_GE (f.engine.voicePositions[0].load(), 0.0f);

    // Both arguments are out of range but are treated differently: the root is clamped, while the
    // tempo is dropped.
    f.engine.setSound (makeSound (96000, half), 200, 5000.0);
    f.render ({});
    EXPECT_EQ (f.activeVoices(), 0);
    EXPECT_EQ (f.engine.voicePositions[0].load(), -1.0f);

    f.settings.followTempo = true;
    f.settings.hostBpm = 60.0;
    f.play (on (127), 100);
    EXPECT_EQ (f.engine.voice (0).targetPitch, 0.0) << "root 200 is clamped to 127";
    // A tempo of 5000, or one clamped to 999, would put the speed at its floor of 0.25 in a 60 BPM
    // host and leave the position at 25.
    EXPECT_NEAR (f.engine.voice (0).position, 100.0, 1.0e-9) << "a tempo of 5000 is none";
}

TEST (SamplerOverview, PairsOfMinimumAndMaximum)
{
    // Channel 0 is 0.5 in the first half and -0.25 in the second; channel 1 is -1 only at frame 2399.
    auto buffer = vdtest::makeBuffer (2, 2400, [] (int i) { return i < 1200 ? 0.5f : -0.25f; });
    buffer.clear (1, 0, 2400);
    buffer.setSample (1, 2399, -1.0f);

    const auto overview = vd::buildOverview (buffer);
    // 1200 pairs, each a minimum followed by a maximum, whatever the length of the sound. With
    // 2400 frames a pair covers two.
    ASSERT_EQ (overview.size(), 2400u);
    // The minimum is 0 and not 0.5 because a pair takes in both channels, and channel 1 is silent
    // here.
    EXPECT_EQ (overview[0], 0.0f);
    EXPECT_EQ (overview[1], 0.5f);
    EXPECT_EQ (overview[1200], -0.25f);
    EXPECT_EQ (overview[1201], 0.0f);
    // The last pair covers frames 2398 and 2399, so the single low sample at the very end must not
    // be lost.
    EXPECT_EQ (overview[2398], -1.0f);

    // A sound shorter than the overview repeats its frames.
    const auto shortOverview = vd::buildOverview (vdtest::makeBuffer (1, 3, [] (int i) { return (float) i; }));
    ASSERT_EQ (shortOverview.size(), 2400u);
    EXPECT_EQ (shortOverview[1], 0.0f);
    // Three frames fill 1200 pairs, 400 each, so pair 400 is the first to show frame 1. Maxima sit
    // at the odd indices.
    EXPECT_EQ (shortOverview[2 * 400 + 1], 1.0f);
    EXPECT_EQ (shortOverview[2399], 2.0f);

    Fixture f (makeSound (2400, half));
    EXPECT_EQ (f.engine.buildOverview(), vd::buildOverview (vdtest::makeBuffer (1, 2400, half)));
}

namespace
{
/** One voice, started at frame 0 of a single block, rendered frame by frame with every
    rule applied at every frame: the model the engine's stretched rendering must match. */
juce::AudioBuffer<float> renderOneVoiceByFrames (const juce::AudioBuffer<float>& x, const SamplerSettings& s,
                                                  int key, int frames)
{
    const auto len = (double) x.getNumSamples();
    // Two frames before the length at the latest, so that the first read has a frame after it to
    // interpolate with.
    auto from = juce::jlimit (0.0, len - 2.0, s.start * len);
    // The region is at least one frame long, even if the end lies before the start. In the first
    // case below it runs from frame 400 to 1401.
    const auto to = from + 1.0 > s.end * len ? from + 1.0 : juce::jmin (len - 1.0, s.end * len);
    // Root 60 is fixed here, as in the fixture: key 72 doubles the speed and key 67 gives about
    // 1.498.
    const auto speed = std::pow (2.0, (key - 60 + s.transpose + s.fine / 100.0) / 12.0);
    const auto loopStart = juce::jlimit (0.0, len - 2.0, s.loopStart * len);
    const auto rawLoopEnd = s.loopEnd * len;
    // A loop shorter than 64 frames is stretched to exactly 64, which the strict comparison for
    // looping then rejects.
    const auto loopEnd = loopStart + 64.0 > rawLoopEnd ? loopStart + 64.0 : juce::jmin (len - 1.0, rawLoopEnd);
    const auto loopLength = loopEnd - loopStart;
    const auto looping = s.loop && loopLength > 64.0;
    // A quarter of the loop or 10 ms, whichever is shorter. The loop from 800 to 3200 has a
    // quarter of 600 frames, so 480 apply.
    const auto crossfade = juce::jmin (loopLength * 0.25, rate * 0.01);
    const auto edge = rate * 0.002;
    // Damping falls from 2 without resonance to 0.1 at full resonance and never reaches 0, where
    // the filter would ring on without end.
    const auto k = 2.0f - 1.9f * s.resonance;

    juce::ADSR envelope;
    envelope.setSampleRate (rate);
    // Settings are in milliseconds and ADSR takes seconds. The floors keep a setting of 0 from
    // making an instant jump.
    envelope.setParameters ({ juce::jmax (s.attack / 1000.0f, 0.0005f), juce::jmax (s.decay / 1000.0f, 0.001f),
                              s.sustain, juce::jmax (s.release / 1000.0f, 0.002f) });
    envelope.noteOn();

    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    float state[2][2] {};
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    auto position = from;
    // The overshoot is carried into the loop instead of dropped: in a loop from 800 to 3200,
    // 3200.5 becomes 800.5. Dropping it would shift the pitch slightly at each pass.
    const auto wrap = [&]
    {
        if (looping && position >= loopEnd)
            position = loopStart + std::fmod (position - loopStart, loopLength);
    };

    for (int i = 0; i < frames; ++i)
    {
        const auto env = envelope.getNextSample();

        if (! envelope.isActive())
            break;

        // Coefficients are renewed on every 16th frame from the start. With an envelope on the
        // cutoff, the engine has to update on the same frames to match.
        if (s.filter != 0 && i % 16 == 0)
        {
            // An amount of 1 at full envelope opens the filter by 4 octaves; 0.5 opens it by 2,
            // four times the cutoff. The cap of 21600 Hz below keeps the tangent away from its
            // pole at half the sample rate.
            const auto octaves = 4.0f * env * s.envAmount;
            const auto fc = juce::jlimit (20.0f, (float) (0.45 * rate), s.cutoff * std::pow (2.0f, octaves));
            const auto g = std::tan (juce::MathConstants<float>::pi * fc / (float) rate);
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }

        // Needed before the first read when playing starts beyond the loop. In the last case below
        // it starts at 2000 with a loop from 4 to 200, and lands at about 40.
        wrap();
        const auto i0 = (int) position;

        if (i0 + 1 >= (int) len)
            break;

        auto a = 1.0;

        // Short fades of 2 ms, 96 frames, avoid clicks at the region's edges. The fade-in begins
        // at 0.02 so the first frame isn't silent. Once inside a loop neither applies, or each
        // pass would dip in level.
        if (! looping || position < loopStart)
        {
            a = juce::jmin (1.0, (position - from) / edge + 0.02);

            if (! looping)
                a = juce::jmin (a, (to - position) / edge);
        }

        const auto amplitude = (float) juce::jlimit (0.0, 1.0, a) * env;
        const auto frac = (float) (position - i0);
        // The fade reads up to one crossfade before the loop start, so a loop that begins earlier
        // than that goes without. A loop from 4 to 200 would want 49 frames and has 4.
        const auto fading = looping && position > loopEnd - crossfade && loopStart >= crossfade;
        const auto into = (position - (loopEnd - crossfade)) / crossfade;
        const auto weight = fading ? (float) juce::jlimit (0.0, 1.0, into) : 0.0f;
        // The matching place one loop earlier. At the loop end it equals the loop start with the
        // weight at 1, so the wrap continues what is already being heard.
        const auto p2 = position - loopLength;
        const auto i2 = (int) p2;

        for (int j = 0; j < 2; ++j)
        {
            const auto* source = x.getReadPointer (j);
            auto y = source[i0] + (source[i0 + 1] - source[i0]) * frac;

            if (weight > 0.0f)
                y += (source[i2] + (source[i2 + 1] - source[i2]) * (float) (p2 - i2) - y) * weight;

            if (s.filter != 0)
            {
                auto& s1 = state[j][0];
                auto& s2 = state[j][1];
                // Each channel keeps its own two filter states, and the filter runs before the
                // amplitude is applied, so the envelope doesn't feed into them.
                const auto d = y - s2;
                const auto bp = a1 * s1 + a2 * d;
                const auto lp = s2 + a2 * s1 + a3 * d;
                s1 = 2.0f * bp - s1;
                s2 = 2.0f * lp - s2;
                y = s.filter == 1 ? lp : s.filter == 2 ? y - k * bp - lp : bp;
            }

            out.setSample (j, i, y * amplitude);
        }

        position += speed;
        wrap();

        // Checked after the step, so the frame just written still belongs to the region and the
        // rest stay zero.
        if (! looping && position >= to)
            break;
    }

    return out;
}
}

TEST (SamplerRender, MatchesTheFrameByFrameModel)
{
    struct Case
    {
        const char* name;
        int key;
        int filter;
        bool loop;
        float start, end, loopStart, loopEnd;
        float envAmount;
    };

    // 4,000 frames; 12,000 output frames wrap the loops many times and run unlooped voices out.
    const Case cases[] = {
        { "unlooped region ending inside a stretch", 60, 0, false, 0.1f, 0.1f + 1001.0f / 4000.0f, 0.0f, 1.0f, 0.0f },
        { "unlooped to the end of the sound, low-pass", 67, 1, false, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { "crossfaded loop, low-pass", 60, 1, true, 0.0f, 1.0f, 0.2f, 0.8f, 0.0f },
        { "first wrap on a stretch boundary, high-pass", 60, 2, true, 0.0f, 1.0f, 0.25f, 2592.0f / 4000.0f, 0.0f },
        { "loop starting at the play start, band-pass with envelope", 72, 3, true, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f },
        { "short loop without room for a crossfade, twice the speed", 72, 0, true, 0.5f, 1.0f, 0.001f, 0.05f, 0.0f },
    };

    // The small sawtooth makes neighbouring frames irregular, so a read that is off by one frame
    // can't hide in a smooth sine.
    const auto wave = [] (int i) { return std::sin ((float) i * 0.05f) + (float) (i % 7) * 0.01f; };

    for (const auto& c : cases)
    {
        Fixture f (makeSound (4000, wave, 2));
        f.settings.filter = c.filter;
        f.settings.loop = c.loop;
        f.settings.start = c.start;
        f.settings.end = c.end;
        f.settings.loopStart = c.loopStart;
        f.settings.loopEnd = c.loopEnd;
        f.settings.envAmount = c.envAmount;
        // A short decay to a level below 1 keeps the envelope moving during the run, so its timing
        // is compared as well.
        f.settings.decay = 50.0f;
        f.settings.sustain = 0.6f;

        const auto model = renderOneVoiceByFrames (vdtest::makeBuffer (2, 4000, wave), f.settings, c.key, 12000);
        const auto rendered = f.play (on (c.key), 12000);

        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 12000; ++i)
                ASSERT_NEAR (rendered.getSample (j, i), model.getSample (j, i), 1.0e-6f) << c.name << ", frame " << i;

        // In blocks of 100 frames the voice carries its position, filter and speed from block
        // to block. With the envelope off the cutoff, the filter updates land on other frames
        // and the result must not change.
        if (c.envAmount != 0.0f)
            continue;

        Fixture blocks (makeSound (4000, wave, 2));
        blocks.settings = f.settings;

        // The note is sent in the first block alone; the other 119 have no events and live on what
        // the voice carried over.
        for (int start = 0; start < 12000; start += 100)
        {
            const auto block = blocks.render (start == 0 ? vdtest::midiWith (on (c.key)) : juce::MidiBuffer(), 100);

            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 100; ++i)
                    ASSERT_NEAR (block.getSample (j, i), model.getSample (j, start + i), 1.0e-6f)
                        << c.name << ", in blocks, frame " << start + i;
        }
    }
}

TEST (SamplerRender, ChangesBetweenBlocksTakeEffect)
{
    // A 12 kHz tone: a 100 Hz low-pass all but silences it.
    Fixture f (makeSound (96000, [] (int i) { return 0.5f * std::sin ((float) i * juce::MathConstants<float>::halfPi); }, 2),
               60, 120.0);
    f.settings.filter = 1;
    f.settings.cutoff = 20000.0f;
    f.settings.followTempo = true;
    f.settings.hostBpm = 120.0;

    // Measures the second half of a 1000-frame block, which leaves the filter time to settle after
    // a change of cutoff.
    const auto level = [] (const juce::AudioBuffer<float>& buffer) { return buffer.getRMSLevel (0, 500, 500); };
    // The distance travelled during one block, so each change of speed is judged apart from what
    // came before.
    const auto moved = [&] (auto&& renderBlock)
    {
        const auto before = f.engine.voice (0).position;
        renderBlock();
        return f.engine.voice (0).position - before;
    };

    EXPECT_NEAR (moved ([&] { f.play (on (60), 1000); }), 1000.0, 1.0e-6);
    const auto open = level (f.render ({}, 1000));

    f.settings.cutoff = 100.0f;
    const auto closed = level (f.render ({}, 1000));
    EXPECT_GT (open, 0.2f);
    EXPECT_LT (closed, 0.01f * open);

    f.settings.cutoff = 20000.0f;
    // Reopening the cutoff must bring the level back, which shows that the filter state recovers
    // from the closed setting.
    EXPECT_NEAR (level (f.render ({}, 1000)), open, 0.05f * open);

    EXPECT_NEAR (moved ([&] { f.render (vdtest::midiWith (juce::MidiMessage::pitchWheel (1, 0)), 1000); }),
                 1000.0 * std::pow (2.0, -2.0 / 12.0), 1.0e-6);

    f.settings.hostBpm = 90.0;
    // The wheel isn't sent again: the bend of the block before still holds and multiplies with 90
    // / 120, giving about 668 frames.
    EXPECT_NEAR (moved ([&] { f.render ({}, 1000); }), 1000.0 * 0.75 * std::pow (2.0, -2.0 / 12.0), 1.0e-6);
}

TEST (SamplerRender, VoicesTogetherSoundAsEachAlone)
{
    struct Note
    {
        int key, on, off;
    };

    // Every event on a filter update, so that each engine updates its filters on the same
    // frames; the 2.5 ms releases end inside stretches.
    const Note notes[] = { { 60, 0, 704 }, { 64, 0, 1504 }, { 67, 48, 2304 }, { 71, 128, 2896 },
                           { 55, 144, 3104 }, { 72, 704, 3328 } };
    constexpr int frames = 4096, block = 256;
    const auto wave = [] (int i) { return 0.5f * std::sin ((float) i * 0.031f) + (float) (i % 5) * 0.02f; };

    // Plays a run of notes on a new engine, so that no filter or voice state passes from one call
    // to the next.
    const auto play = [&] (const SamplerSettings& settings, const Note* first, int count)
    {
        Fixture f (makeSound (4000, wave, 2));
        f.settings = settings;
        juce::AudioBuffer<float> out (2, frames);

        for (int start = 0; start < frames; start += block)
        {
            juce::MidiBuffer midi;

            for (int n = 0; n < count; ++n)
            {
                // A note's time counts from the start of the piece, but MIDI events count from the
                // start of their block: frame 704 falls in the block at 512 as offset 192.
                if (first[n].on >= start && first[n].on < start + block)
                    midi.addEvent (on (first[n].key), first[n].on - start);

                if (first[n].off >= start && first[n].off < start + block)
                    midi.addEvent (off (first[n].key), first[n].off - start);
            }

            const auto rendered = f.render (midi, block);

            for (int j = 0; j < 2; ++j)
                out.copyFrom (j, start, rendered, j, 0, block);
        }

        return out;
    };

    for (int filter = 0; filter < 4; ++filter)
    {
        auto settings = plainSettings();
        settings.filter = filter;
        settings.envAmount = 0.5f;
        settings.loop = true;
        settings.loopStart = 0.1f;
        settings.loopEnd = 0.6f;
        settings.decay = 30.0f;
        settings.sustain = 0.7f;
        // 120 frames at this rate, so the last note, let go at 3328, has died away before frame
        // 4096.
        settings.release = 2.5f;

        // Six notes fit into the eight voices, so none is taken over and the sum of single notes
        // is a valid reference.
        const auto together = play (settings, notes, (int) std::size (notes));
        juce::AudioBuffer<float> alone (2, frames);
        alone.clear();

        for (const auto& note : notes)
        {
            const auto one = play (settings, &note, 1);

            for (int j = 0; j < 2; ++j)
                alone.addFrom (j, 0, one, j, 0, frames);
        }

        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR (together.getSample (j, i), alone.getSample (j, i), 1.0e-5f)
                    << "filter " << filter << ", frame " << i;
    }
}
