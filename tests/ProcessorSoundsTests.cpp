/*
 * Loads sounds from disk onto kit pads and into the sampler, then plays notes through processBlock
 * to check what is heard and which file an engine reports. The fixture writes a small pack of
 * ramp-shaped WAV files and points the processor's state at it. Sound tests on pads work in a
 * fixed order: put a file in the kit tree, call loadPadSound so that the player takes it from the
 * tree, then render a block with a note. The last two tests need no pack and look at the kit tree
 * and the audio formats alone.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"

namespace
{
// Rises from 0 to 0.999 and starts again every 1000 samples, so a rendered value tells which
// source sample it came from: sample 300 is 0.3.
float ramp (int i) { return (float) (i % 1000) / 1000.0f; }

// Members are built in the order they are declared, so pack exists before kick and hat are derived
// from it, and all of them before the constructor's body uses them.
struct PackFixture
{
    PackFixture()
    {
        pack.deleteRecursively();
        EXPECT_TRUE (vdtest::writeWav (kick, vdtest::makeBuffer (1, 48000, ramp), 48000.0));
        EXPECT_TRUE (vdtest::writeWav (hat, vdtest::makeBuffer (2, 48000, ramp), 48000.0));
        EXPECT_TRUE (pack.getChildFile ("manifest.json").replaceWithText ("{}"));
        processor.prepareToPlay (48000.0, 512);
        // Written straight into the state as a full path; loadPadSound reads it on a later call,
        // so a test can change the pack the same way.
        processor.state.setProperty ("kitPack", pack.getFullPathName(), nullptr);
    }

    // Changes the kit tree only. The player keeps its old sound until loadPadSound is called. The
    // local tree is a ValueTree, which refers to shared data, so the processor sees these
    // properties.
    void putOnPad (int pad, const juce::File& file, const juce::String& category)
    {
        auto tree = vd::getPad (processor.getKitTree (pack), pad);
        tree.setProperty ("file", file.getFullPathName(), nullptr);
        tree.setProperty ("category", category, nullptr);
    }

    // Takes the MIDI by value because processBlock may add events to the buffer it is given.
    juce::AudioBuffer<float> block (juce::MidiBuffer midi, int frames = 512)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    const juce::File pack = vdtest::testRoot().getChildFile ("packs/Drums Pack");
    const juce::File kick = pack.getChildFile ("kick.wav");
    const juce::File hat = pack.getChildFile ("hat.wav");
    VendaroProcessor processor;
};

juce::MidiBuffer noteOn (int key) { return vdtest::midiWith (juce::MidiMessage::noteOn (1, key, (juce::uint8) 127)); }
}

TEST (ProcessorSounds, PadAndSamplerSoundsLoadedByTheProcessorAreHeard)
{
    PackFixture f;
    f.putOnPad (0, f.kick, "kick");
    f.processor.loadPadSound (0);
    EXPECT_EQ (f.processor.kitPlayer.padFile (0), f.kick.getFullPathName());

    // Keys map to pads from 36 upwards: 36 plays pad 0, 42 plays pad 6 and 46 plays pad 10.
    const auto pad = f.block (noteOn (36));
    // Sample 300 of the ramp is 0.3, and times 0.8 that gives 0.24.
    EXPECT_NEAR (pad.getSample (0, 300), ramp (300) * 0.8f, 1.0e-6f) << "the pad at the master volume";
    // A note that plays no pad asks for a preview restart while the kit is the target; this one
    // found a pad.
    EXPECT_FALSE (f.processor.previewRestart.load());

    ASSERT_TRUE (f.processor.loadSamplerSound (f.hat, 200, 120.0, "hat"));
    const auto sampler = f.processor.state.getChildWithName ("Sampler");
    EXPECT_EQ (sampler.getProperty ("file").toString(), f.hat.getFullPathName());
    // 200 lies above the highest MIDI key, 127, yet the state must keep it unchanged.
    EXPECT_EQ ((int) sampler.getProperty ("root"), 200) << "the value given, before the engine's clamp";
    EXPECT_EQ ((double) sampler.getProperty ("bpm"), 120.0);
    EXPECT_EQ (sampler.getProperty ("name").toString(), "hat");
    EXPECT_EQ (f.processor.samplerEngine.soundFile(), f.hat.getFullPathName());

    f.processor.setMidiTarget (1);
    f.block ({}, 4096); // the pad plays out
    EXPECT_GT (vdtest::peak (f.block (noteOn (127))), 0.0f);
}

TEST (ProcessorSounds, SamplerLoadFailureLeavesEngineAndStateAlone)
{
    PackFixture f;
    // A good sound goes in first, so that there is something for the failed load to leave in
    // place.
    ASSERT_TRUE (f.processor.loadSamplerSound (f.kick, 60, 0.0, "kick"));

    const auto broken = f.pack.getChildFile ("broken.wav");
    // The text opens like a WAV header but holds no readable audio, so the file exists and only
    // its decoding can fail.
    ASSERT_TRUE (broken.replaceWithText ("RIFF nonsense"));
    EXPECT_FALSE (f.processor.loadSamplerSound (broken, 48, 90.0, "broken"));
    EXPECT_EQ (f.processor.state.getChildWithName ("Sampler").getProperty ("name").toString(), "kick");
    EXPECT_EQ (f.processor.samplerEngine.soundFile(), f.kick.getFullPathName());
}

TEST (ProcessorSounds, LoadPadSoundFollowsTheKit)
{
    PackFixture f;
    f.putOnPad (0, f.kick, "kick");
    f.processor.loadPadSound (0);
    f.block (noteOn (36));
    ASSERT_TRUE (f.processor.kitPlayer.playing[0].load());

    f.processor.loadPadSound (0);
    // Renders once more so that a replaced sound would have had its chance to stop the pad. The
    // kick has 48000 frames and only 1024 are rendered here, so it cannot have ended by itself.
    f.block ({});
    EXPECT_TRUE (f.processor.kitPlayer.playing[0].load()) << "the same file is not loaded again";

    // This is a second file only where the file system tells case apart; elsewhere it would
    // overwrite kick.wav.
    const auto differentCase = f.pack.getChildFile ("KICK.wav");
    ASSERT_TRUE (vdtest::writeWav (differentCase, vdtest::makeBuffer (1, 100, ramp), 48000.0));
    f.putOnPad (0, differentCase, "kick");
    f.processor.loadPadSound (0);
    EXPECT_EQ (f.processor.kitPlayer.padFile (0), differentCase.getFullPathName()) << "a name differing in case is another file";

    // Among these are a file that does not exist, a folder, and a bare name that is not a full
    // path, though a file of that name is in the pack.
    const juce::String cleared[] = { f.pack.getChildFile ("missing.wav").getFullPathName(), f.pack.getFullPathName(),
                                     "kick.wav", "" };

    for (const auto& path : cleared)
    {
        // The kick is loaded again in each round; without it the pad would still be empty from the
        // round before and the check would prove nothing.
        f.putOnPad (0, f.kick, "kick");
        f.processor.loadPadSound (0);
        vd::getPad (f.processor.getKitTree (f.pack), 0).setProperty ("file", path, nullptr);
        f.processor.loadPadSound (0);
        EXPECT_TRUE (f.processor.kitPlayer.padFile (0).isEmpty()) << path;
    }

    f.putOnPad (0, f.kick, "kick");
    f.processor.loadPadSound (0);
    // The kick itself is still on disk, so it is the missing pack folder alone that empties the
    // pad.
    f.processor.state.setProperty ("kitPack", f.pack.getChildFile ("gone").getFullPathName(), nullptr);
    f.processor.loadPadSound (0);
    EXPECT_TRUE (f.processor.kitPlayer.padFile (0).isEmpty()) << "a kit pack that is not a folder clears the pad";
}

TEST (ProcessorSounds, HatPadsChokeEachOther)
{
    PackFixture f;
    f.putOnPad (6, f.hat, "hat_closed");
    f.putOnPad (10, f.hat, "hat_open");
    f.putOnPad (0, f.kick, "kick");

    // The hats are 48000 frames long and three blocks render 1536, so pad 10 can only go quiet by
    // being choked.
    for (const int pad : { 0, 6, 10 })
        f.processor.loadPadSound (pad);

    f.block (noteOn (46));
    f.block (noteOn (36));
    EXPECT_TRUE (f.processor.kitPlayer.playing[10].load()) << "the kick chokes nothing";

    f.block (noteOn (42));
    EXPECT_FALSE (f.processor.kitPlayer.playing[10].load());
    EXPECT_TRUE (f.processor.kitPlayer.playing[6].load());
}

TEST (ProcessorSounds, GetKitTreeKeepsOneKitPerPackFolder)
{
    VendaroProcessor processor;
    const auto folder = vdtest::testRoot().getChildFile ("packs/A");
    auto kit = processor.getKitTree (folder);
    EXPECT_EQ (kit.getType().toString(), "Kit");
    EXPECT_EQ (kit.getProperty ("pack").toString(), folder.getFullPathName());
    // ValueTree's equality compares identity, not content, so this shows that the same node came
    // back and not a matching copy.
    EXPECT_EQ (processor.getKitTree (folder), kit);
    EXPECT_NE (processor.getKitTree (vdtest::testRoot().getChildFile ("packs/a")), kit);
    // Three calls with two different paths: "packs/A" and "packs/a" count as two packs, and the
    // repeated call added nothing.
    EXPECT_EQ (processor.state.getChildWithName ("Kits").getNumChildren(), 2);

    EXPECT_EQ (vd::getPad (kit, 5), vd::getPad (kit, 5));
    // Pads are added when first asked for, so asking twice for pad 5 leaves one child, not six.
    EXPECT_EQ (kit.getNumChildren(), 1);
}

TEST (ProcessorSounds, Mp3IsAmongTheFormats)
{
    VendaroProcessor processor;
    // JUCE registers its MP3 format with the basic ones only when JUCE_USE_MP3AUDIOFORMAT is
    // enabled in the build, so this also guards the build settings.
    EXPECT_NE (processor.formatManager.findFormatForFileExtension ("mp3"), nullptr);
    EXPECT_NE (processor.formatManager.findFormatForFileExtension ("flac"), nullptr);
}
