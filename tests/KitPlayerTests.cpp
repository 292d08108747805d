/*
 * Checks how KitPlayer turns MIDI notes and pad triggers into audio: which key plays which pad,
 * speed, gain, choking, locking and the loading of pads. A typical test builds a sound from a
 * function of the frame index, gives it to a kit whose host rate is set, and renders a block,
 * which yields the audio and a flag for note-ons that weren't played. Voices live on in the kit
 * between blocks, so in tests that render several times the order of the calls is part of the
 * check. Expected samples follow from the ramp and constant sounds by plain arithmetic.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/KitPlayer.h"

namespace
{
// The tests pass the returned pointer straight to setPadSound, which takes over the sound. Group 0
// means that the sound takes no part in choking; sounds that share another number cut each other
// off.
std::unique_ptr<LoadedSound> makeSound (int frames, const std::function<float (int)>& value,
                                        double rate = 48000.0, int chokeGroup = 0, int channels = 1)
{
    auto sound = std::make_unique<LoadedSound>();
    sound->buffer = vdtest::makeBuffer (channels, frames, value);
    sound->sampleRate = rate;
    sound->chokeGroup = chokeGroup;
    return sound;
}

// Sample i of the ramp is i / 1000.
float ramp (int i) { return (float) i / 1000.0f; }
// With a constant sound the output equals the gain, so a fade can be read straight from the
// samples and a voice that wrongly goes on shows as a peak of 1.
float one (int) { return 1.0f; }

struct Block
{
    juce::AudioBuffer<float> buffer;
    bool unplayed;
};

// The buffer is cleared first, so whatever is in it afterwards came from this one call. The kit
// keeps its voices, and a further call with empty MIDI continues them.
Block render (KitPlayer& kit, const juce::MidiBuffer& midi, int frames = 256, float volume = 1.0f)
{
    Block block { juce::AudioBuffer<float> (2, frames), false };
    block.buffer.clear();
    block.unplayed = kit.process (block.buffer, midi, volume);
    return block;
}

juce::MidiBuffer noteOn (int key, juce::uint8 velocity, int position = 0)
{
    return vdtest::midiWith (juce::MidiMessage::noteOn (1, key, velocity), position);
}

// A pad advances by the sound's rate divided by this host rate for each output sample. At the
// default of 48000 for both, output sample k of a note started at 0 is frame k of the sound.
KitPlayer& preparedKit (KitPlayer& kit, double rate = 48000.0)
{
    kit.setSampleRate (rate);
    return kit;
}
}

// The pad index is the key minus 36, so the loaded pads 0 and 15 are the two ends of the range,
// keys 36 and 51. Only a real note-on that finds no sound sets the flag: note-offs and velocity 0
// leave it false.
TEST (KitPlayer, NoteOnTable)
{
    struct Case
    {
        const char* name;
        juce::MidiBuffer midi;
        bool unplayed;
        bool sounds;
    };

    const Case cases[] = {
        { "key 36 plays pad 1", noteOn (36, 127), false, true },
        { "key 51 plays pad 16", noteOn (51, 127), false, true },
        { "key 35 lies below the pads", noteOn (35, 127), true, false },
        { "key 52 lies above the pads", noteOn (52, 127), true, false },
        { "key 37 is an empty pad", noteOn (37, 127), true, false },
        { "velocity 0 is no note-on", noteOn (36, 0), false, false },
        { "a note-off is ignored", vdtest::midiWith (juce::MidiMessage::noteOff (1, 36)), false, false },
        { "any channel plays", vdtest::midiWith (juce::MidiMessage::noteOn (16, 36, (juce::uint8) 127)), false, true },
    };

    for (const auto& c : cases)
    {
        // A new kit for each case keeps a voice of the case before from sounding in this one.
        KitPlayer kit;
        preparedKit (kit);
        kit.setPadSound (0, makeSound (1000, ramp));
        kit.setPadSound (15, makeSound (1000, ramp));

        const auto block = render (kit, c.midi);
        EXPECT_EQ (block.unplayed, c.unplayed) << c.name;
        EXPECT_EQ (vdtest::peak (block.buffer) > 0.0f, c.sounds) << c.name;
    }
}

TEST (KitPlayer, RendersWithInterpolationVelocityAndVolumeOnBothChannels)
{
    KitPlayer kit;
    preparedKit (kit);
    kit.setPadSound (0, makeSound (1000, ramp));

    // The note starts at sample 10, so output 110 holds frame 100: 0.1 times the volume 0.5 gives
    // 0.05.
    const auto block = render (kit, noteOn (36, 127, 10), 256, 0.5f);

    EXPECT_EQ (block.buffer.getSample (0, 9), 0.0f) << "nothing before the note's sample";
    EXPECT_FLOAT_EQ (block.buffer.getSample (0, 110), ramp (100) * 0.5f);
    EXPECT_FLOAT_EQ (block.buffer.getSample (1, 110), ramp (100) * 0.5f) << "a mono sound feeds both outputs";
    EXPECT_TRUE (kit.playing[0].load());
    // The position is a fraction of the sound's length: 256 - 10 = 246 frames were played out of
    // 1000.
    EXPECT_FLOAT_EQ (kit.positions[0].load(), 246.0f / 1000.0f);
}

TEST (KitPlayer, SecondNoteOnRestartsThePadAtItsOwnSample)
{
    KitPlayer kit;
    preparedKit (kit);
    kit.setPadSound (0, makeSound (1000, ramp));

    auto midi = noteOn (36, 127, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 100);
    const auto block = render (kit, midi);

    EXPECT_FLOAT_EQ (block.buffer.getSample (0, 99), ramp (99));
    // Sample 100 is frame 0 of the new start, where the ramp is 0. Without the restart it would be
    // 0.1.
    EXPECT_FLOAT_EQ (block.buffer.getSample (0, 100), 0.0f);
    EXPECT_FLOAT_EQ (block.buffer.getSample (0, 150), ramp (50));
}

TEST (KitPlayer, HatChokesTheOtherHatOverFiveMilliseconds)
{
    constexpr double rate = 48000.0;
    // 48000 * 0.005 gives 240 samples, so the 512-sample block below holds the whole fade and the
    // voice has ended when the block returns.
    const auto fadeSamples = (int) (rate * 0.005);

    KitPlayer kit;
    preparedKit (kit, rate);
    kit.setPadSound (10, makeSound (48000, one, rate, 1));                    // open hat
    // The choking sounds are silent, which leaves the fading open hat as the only thing heard in
    // the output.
    kit.setPadSound (6, makeSound (48000, [] (int) { return 0.0f; }, rate, 1)); // closed hat, silent
    kit.setPadSound (0, makeSound (48000, [] (int) { return 0.0f; }, rate, 0)); // kick, silent

    render (kit, noteOn (46, 127));
    ASSERT_TRUE (kit.playing[10].load());

    render (kit, noteOn (36, 127));
    EXPECT_EQ (vdtest::peak (render (kit, {}).buffer), 1.0f) << "a kick chokes nothing";

    const auto block = render (kit, noteOn (42, 127), 512);
    EXPECT_FLOAT_EQ (block.buffer.getSample (0, 0), 1.0f);
    // The fade is linear: halfway, at sample 120, the gain is about 0.5. The tolerance leaves room
    // for an offset of a sample or so in where the fade begins.
    EXPECT_NEAR (block.buffer.getSample (0, fadeSamples / 2), 0.5f, 0.01f);
    EXPECT_GT (block.buffer.getSample (0, fadeSamples - 1), 0.0f);
    EXPECT_EQ (block.buffer.getSample (0, fadeSamples + 1), 0.0f);
    EXPECT_FALSE (kit.playing[10].load());
    EXPECT_TRUE (kit.playing[6].load());
}

// Interpolation needs a frame and its successor, so a sound needs two frames to be heard. The pad
// still counts as loaded, hence no unplayed flag, and the position must read 0 even where the
// length is 0.
TEST (KitPlayer, SoundsOfZeroOrOneFrameNeverSound)
{
    for (const int frames : { 0, 1 })
    {
        KitPlayer kit;
        preparedKit (kit);
        kit.setPadSound (0, makeSound (frames, one));

        const auto block = render (kit, noteOn (36, 127));
        EXPECT_FALSE (block.unplayed) << frames;
        EXPECT_EQ (vdtest::peak (block.buffer), 0.0f) << frames;
        EXPECT_FALSE (kit.playing[0].load()) << frames;
        EXPECT_EQ (kit.positions[0].load(), 0.0f) << frames;
    }
}

TEST (KitPlayer, SoundAtAnotherRateChangesSpeed)
{
    KitPlayer kit;
    preparedKit (kit, 44100.0);
    kit.setPadSound (0, makeSound (10000, ramp, 48000.0));

    const auto block = render (kit, noteOn (36, 127), 512);
    // About 1.0884 frames per output sample: output 441 reads frame 480, which the ramp makes
    // 0.48. The ramp is a straight line, so interpolating between frames adds no error beyond
    // rounding.
    const auto step = 48000.0 / 44100.0;

    for (const int k : { 1, 100, 441, 511 })
        EXPECT_NEAR (block.buffer.getSample (0, k), (float) (k * step / 1000.0), 1.0e-5f) << k;

    EXPECT_NEAR (kit.positions[0].load(), 512 * step / 10000.0, 1.0e-6);
}

TEST (KitPlayer, BusyLockRendersNothingReportsEveryNoteOnAndKeepsTriggers)
{
    KitPlayer kit;
    preparedKit (kit);
    kit.setPadSound (0, makeSound (1000, ramp));
    kit.triggerPad (0, 1.0f);

    {
        // process runs on this same thread and a SpinLock can't be taken twice, so it has to give
        // up at once when the lock is taken; waiting would hang the test. The inner scope frees
        // the lock before the last render.
        const juce::SpinLock::ScopedLockType held (kit.lock);
        const auto block = render (kit, noteOn (36, 127));
        EXPECT_TRUE (block.unplayed) << "even a note-on for a loaded pad";
        EXPECT_EQ (vdtest::peak (block.buffer), 0.0f);
        EXPECT_FALSE (render (kit, noteOn (36, 0)).unplayed) << "velocity 0 is no note-on";
        EXPECT_FALSE (kit.playing[0].load());
    }

    const auto block = render (kit, {});
    EXPECT_GT (vdtest::peak (block.buffer), 0.0f) << "the pending trigger plays after the lock is free";
    EXPECT_TRUE (kit.playing[0].load());
}

// A stored 0 means that no trigger is pending. So 0 and below store nothing, tiny velocities are
// raised to 0.01 to remain a trigger, and larger ones stop at 1.
TEST (KitPlayer, TriggerVelocities)
{
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { -1.0f, 0.0f }, { 0.001f, 0.01f },
                                              { 0.5f, 0.5f }, { 4.0f, 1.0f } };

    for (const auto& [given, stored] : cases)
    {
        KitPlayer kit;
        kit.triggerPad (3, given);
        EXPECT_EQ (kit.triggers[3].load(), stored) << given;
    }

    KitPlayer kit;
    kit.triggerPad (16, 1.0f);
    kit.triggerPad (-1, 1.0f);

    // Pads 16 and -1 lie just outside the range, and neither may write to a neighbouring slot.
    for (const auto& trigger : kit.triggers)
        EXPECT_EQ (trigger.load(), 0.0f);
}

TEST (KitPlayer, ReplacingOrClearingAPadStopsItsVoice)
{
    KitPlayer kit;
    preparedKit (kit);
    kit.setPadSound (0, makeSound (10000, one));
    render (kit, noteOn (36, 127));
    ASSERT_TRUE (kit.playing[0].load());

    kit.setPadSound (0, makeSound (10000, one));
    // The new sound is just as long and loud as the old one, so a voice that carried on into it
    // would be heard here.
    EXPECT_EQ (vdtest::peak (render (kit, {}).buffer), 0.0f);
    EXPECT_FALSE (kit.playing[0].load());

    render (kit, noteOn (36, 127));
    kit.clearPad (0);
    EXPECT_EQ (vdtest::peak (render (kit, {}).buffer), 0.0f);
    EXPECT_TRUE (kit.padFile (0).isEmpty());
}

TEST (KitPlayer, LoadPadFromFilesAndKeepTheOldSoundOnFailure)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto folder = vdtest::testRoot().getChildFile ("kit-load");
    const auto good = folder.getChildFile ("kick.wav");
    const auto bad = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (vdtest::writeWav (good, vdtest::makeBuffer (2, 500, ramp), 44100.0));
    ASSERT_TRUE (bad.replaceWithText ("not audio"));

    KitPlayer kit;
    EXPECT_FALSE (kit.loadPad (16, good, formats, 0));
    EXPECT_FALSE (kit.loadPad (-1, good, formats, 0));
    EXPECT_TRUE (kit.padFile (16).isEmpty());

    ASSERT_TRUE (kit.loadPad (2, good, formats, 1));
    EXPECT_EQ (kit.padFile (2), good.getFullPathName());

    // A failed load has to leave the pad as it was, both for a file that can't be decoded and for
    // one that doesn't exist.
    EXPECT_FALSE (kit.loadPad (2, bad, formats, 0));
    EXPECT_FALSE (kit.loadPad (2, folder.getChildFile ("missing.wav"), formats, 0));
    EXPECT_EQ (kit.padFile (2), good.getFullPathName()) << "the pad keeps its sound";
}

// Compares the output with a simple model that works one frame at a time. The comparison is exact,
// not within a tolerance, so the player must do its float arithmetic in a way that rounds as the
// model does.
TEST (KitPlayer, PadsMatchTheFrameByFrameModel)
{
    struct Case
    {
        const char* name;
        int soundFrames;
        double hostRate;
        int block;
    };

    const Case cases[] = {
        { "the sound ends inside a group of four frames", 1003, 48000.0, 256 },
        { "the sound ends on a block boundary", 1025, 48000.0, 256 },
        { "a faster host, blocks of odd length", 2000, 96000.0, 37 },
        { "a slower host, one long block", 3000, 44100.0, 4096 },
    };

    const auto wave = [] (int i) { return std::sin ((float) i * 0.07f); };

    for (const auto& c : cases)
    {
        KitPlayer kit;
        preparedKit (kit, c.hostRate);
        kit.setPadSound (0, makeSound (c.soundFrames, wave));
        kit.triggerPad (0, 0.5f);

        const auto source = vdtest::makeBuffer (1, c.soundFrames, wave);
        const auto step = 48000.0 / c.hostRate;
        double position = 0.0;

        // 5000 samples outlast each case. The longest is 2000 frames at step 0.5, which sounds for
        // 3998 samples, so the silence after the end is compared too.
        for (int done = 0; done < 5000; done += c.block)
        {
            const auto block = render (kit, {}, c.block, 0.8f);

            for (int k = 0; k < c.block; ++k)
            {
                const auto i = (int) position;
                const auto* s = source.getReadPointer (0);
                // The last frame serves only as the far end of an interpolation. With 1025 frames
                // at step 1, outputs 0 to 1023 sound, exactly four blocks of 256. The two gains
                // are multiplied together first, since another order could round differently.
                const auto expected = i + 1 < c.soundFrames
                                          ? (s[i] + (s[i + 1] - s[i]) * (float) (position - i)) * (0.5f * 0.8f)
                                          : 0.0f;
                ASSERT_EQ (block.buffer.getSample (0, k), expected) << c.name << ", frame " << done + k;
                ASSERT_EQ (block.buffer.getSample (1, k), expected) << c.name << ", frame " << done + k;

                if (i + 1 < c.soundFrames)
                    position += step;
            }
        }

        EXPECT_FALSE (kit.playing[0].load()) << c.name;
    }
}
