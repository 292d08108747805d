/*
 * Checks that the plugin's state survives saving, restoring and the moving of a pack folder, and
 * that restoring copes with damaged or foreign content. The helpers write short sounds into pack
 * folders, edit kits directly in the processor's tree and wrap hand-written XML in the binary form
 * a host would hand back. The tests then compare three places that must agree: the state tree, the
 * kit player and the sampler engine. A path that cannot be loaded here may stay in the tree while
 * the players leave it out, so tree and players are checked separately.
 */
#include <gtest/gtest.h>

#include "PackFixtures.h"
#include "packs/Favourites.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"

#include <sys/stat.h>

namespace
{
// Sample i has the value i / 1000 until it wraps at 1000, so a level that is heard tells which
// frame was played: frame 300 gives 0.3.
float ramp (int i) { return (float) (i % 1000) / 1000.0f; }

// Creates the parent folders first, then writes 0.1 s of mono at 48 kHz, the rate the tests
// prepare the processor with.
bool writeSound (const juce::File& file)
{
    return file.getParentDirectory().createDirectory() && vdtest::writeWav (file, vdtest::makeBuffer (1, 4800, ramp), 48000.0);
}

/** Makes the folder a pack: a folder that holds a manifest. */
void markAsPack (const juce::File& folder)
{
    EXPECT_TRUE (folder.createDirectory() && folder.getChildFile ("manifest.json").replaceWithText ("{}"));
}

/** A fresh pack folder of the test root holding a short sound under each of the given names. */
juce::File folderWithSounds (const char* name, std::initializer_list<const char*> sounds)
{
    const auto folder = vdtest::freshFolder (name);
    markAsPack (folder);

    for (const auto* sound : sounds)
        EXPECT_TRUE (writeSound (folder.getChildFile (sound))) << sound;

    return folder;
}

// The block a host would store in its project.
juce::MemoryBlock saved (VendaroProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (VendaroProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Gives XML text the header that getXmlFromBinary() expects. Text that does not parse fails the
// test and yields an empty block.
juce::MemoryBlock blockOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    const auto element = juce::parseXML (xml);
    EXPECT_NE (element, nullptr) << xml;

    if (element != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*element, block);

    return block;
}

// Renders one block that starts with the given key at full velocity, so the level heard depends on
// the sample and the volume.
juce::AudioBuffer<float> play (VendaroProcessor& processor, int key)
{
    juce::AudioBuffer<float> buffer (2, 512);
    auto midi = vdtest::midiWith (juce::MidiMessage::noteOn (1, key, (juce::uint8) 127));
    processor.processBlock (buffer, midi);
    return buffer;
}

juce::ValueTree padOf (VendaroProcessor& processor, const juce::File& pack, int pad)
{
    // A ValueTree is a handle to shared data, so setting a property on the returned pad changes
    // the processor's own kit.
    return vd::getPad (processor.getKitTree (pack), pad);
}

// Only writes the pad's properties into the tree. The tests fill their pads first and call
// setKitPack() afterwards. soundPack may differ from kitPack: a kit can borrow a sound from
// another pack.
void putOnPad (VendaroProcessor& processor, const juce::File& kitPack, int pad, const juce::File& file, const juce::File& soundPack)
{
    auto tree = padOf (processor, kitPack, pad);
    tree.setProperty ("id", file.getFileNameWithoutExtension(), nullptr);
    tree.setProperty ("category", "kick", nullptr);
    tree.setProperty ("file", file.getFullPathName(), nullptr);
    tree.setProperty ("pack", soundPack.getFullPathName(), nullptr);
}

// Normalised, from 0 to 1, not in the parameter's own unit.
float parameterValue (VendaroProcessor& processor, const char* id)
{
    return processor.parameters.getParameter (id)->getValue();
}
}

TEST (PluginState, RelocatePackMovesKitsPadsSamplerAndFavourites)
{
    const auto parent = vdtest::freshFolder ("relocate");
    const auto drums = parent.getChildFile ("Drums");
    // The name begins with "Drums", so comparing paths by plain text prefix would wrongly move
    // this pack along with the other one.
    const auto drums2 = parent.getChildFile ("Drums 2");
    const auto beats = parent.getChildFile ("Beats");
    ASSERT_TRUE (writeSound (drums.getChildFile ("kick/01.wav")));
    ASSERT_TRUE (writeSound (drums2.getChildFile ("kick/01.wav")));
    markAsPack (drums);
    markAsPack (drums2);

    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Covers the ways a kit can refer to a pack: its own sound, a sound borrowed from a pack that
    // stays, and another pack's kit borrowing from the one that moves.
    putOnPad (processor, drums, 0, drums.getChildFile ("kick/01.wav"), drums);
    putOnPad (processor, drums, 1, drums2.getChildFile ("kick/01.wav"), drums2);
    putOnPad (processor, drums2, 0, drums.getChildFile ("kick/01.wav"), drums);
    // This kit occupies the path Drums is about to take. If it stayed, two kits would claim the
    // same folder.
    putOnPad (processor, beats, 0, beats.getChildFile ("stale.wav"), beats); // a deleted pack's kit
    processor.setKitPack (drums);
    ASSERT_TRUE (processor.loadSamplerSound (drums.getChildFile ("kick/01.wav"), 60, 0.0, "01"));
    vd::setFavourite (drums.getChildFile ("kick/01.wav"), drums, true);

    // The folder moves on disk before the processor is told, because relocatePack() reloads the
    // pads and the sampler's sound from the new path.
    ASSERT_TRUE (drums.moveFileTo (beats));
    processor.relocatePack (drums, beats);

    const auto kits = processor.state.getChildWithName ("Kits");
    // Three kits went in, for Drums, Drums 2 and the stale Beats; the moved one and Drums 2 are
    // left. Fatal, since the children are read by index below.
    ASSERT_EQ (kits.getNumChildren(), 2) << "the stale kit of Beats is gone";
    const auto moved = kits.getChild (0);
    EXPECT_EQ (moved.getProperty ("pack").toString(), beats.getFullPathName());

    const auto movedFile = beats.getChildFile ("kick/01.wav").getFullPathName();
    struct Expected { juce::ValueTree pad; juce::String file, pack; };
    // Only paths inside the moved folder change. Pad 1 of the moved kit keeps its Drums 2 sound,
    // while the Drums 2 kit follows its borrowed sound to Beats.
    const Expected pads[] = {
        { vd::getPad (moved, 0), movedFile, beats.getFullPathName() },
        { vd::getPad (moved, 1), drums2.getChildFile ("kick/01.wav").getFullPathName(), drums2.getFullPathName() },
        { vd::getPad (kits.getChild (1), 0), movedFile, beats.getFullPathName() },
    };

    for (const auto& e : pads)
    {
        EXPECT_EQ (e.pad.getProperty ("file").toString(), e.file);
        EXPECT_EQ (e.pad.getProperty ("pack").toString(), e.pack);
    }

    EXPECT_EQ (kits.getChild (1).getProperty ("pack").toString(), drums2.getFullPathName());
    EXPECT_EQ (processor.getKitPack(), beats);
    EXPECT_EQ (processor.kitPlayer.padFile (0), movedFile) << "the pads were reloaded from the new folder";
    EXPECT_EQ (processor.state.getChildWithName ("Sampler").getProperty ("file").toString(), movedFile);
    EXPECT_EQ (processor.samplerEngine.soundFile(), movedFile) << "the sampler's sound follows: it can be exported";
    EXPECT_TRUE (vd::isFavourite (beats.getChildFile ("kick/01.wav")));
    // Favourites are kept outside the processor, so the entry is taken back here and does not
    // reach other tests.
    vd::setFavourite (beats.getChildFile ("kick/01.wav"), beats, false);

    // A deep copy is needed: a plain ValueTree assignment would share the data and compare equal
    // whatever changed.
    const auto before = processor.state.createCopy();
    processor.relocatePack (parent.getChildFile ("Unknown"), parent.getChildFile ("Other"));
    EXPECT_TRUE (processor.state.isEquivalentTo (before)) << "a folder no kit refers to changes nothing";
    // A move drops the kit it finds at the target, so a move onto itself must not drop the only
    // kit there is.
    processor.relocatePack (beats, beats);
    EXPECT_TRUE (processor.state.isEquivalentTo (before)) << "the same folder keeps its kit";
}

TEST (PluginState, SavedStateComesBackByteForByte)
{
    const auto pack = folderWithSounds ("state-pack", { "kick.wav" });

    VendaroProcessor first;
    // Every value set here differs from what a fresh processor starts with, so a part that is not
    // restored shows up.
    first.volume = 0.35f;
    first.setMidiTarget (1);
    putOnPad (first, pack, 0, pack.getChildFile ("kick.wav"), pack);
    first.setKitPack (pack);
    ASSERT_TRUE (first.loadSamplerSound (pack.getChildFile ("kick.wav"), 48, 120.0, "kick"));
    first.parameters.getParameter ("smp_attack")->setValueNotifyingHost (0.25f);
    const auto block = saved (first);

    VendaroProcessor second;
    restore (second, block);
    // Saving what was just restored must add, drop or reorder nothing; otherwise a project would
    // change each time it is opened and saved.
    EXPECT_EQ (saved (second), block);
    EXPECT_EQ (second.volume.load(), 0.35f);
    EXPECT_EQ (second.midiTarget.load(), 1);
    EXPECT_EQ (second.kitPlayer.padFile (0), pack.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (second.samplerEngine.soundFile(), pack.getChildFile ("kick.wav").getFullPathName());
    EXPECT_FLOAT_EQ (parameterValue (second, "smp_attack"), parameterValue (first, "smp_attack"));
    // The parameters belong to the saved block only. Left in the live tree, the PARAMS child would
    // be written a second time by the next save.
    EXPECT_FALSE (second.state.getChildWithName ("PARAMS").isValid());

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VendaroUI"));
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 3) << "Kits, Sampler and one PARAMS";
    // The marker JUCE puts at the start of XML stored as binary; getXmlFromBinary() rejects a
    // block without it.
    EXPECT_EQ (juce::String ((const char*) block.getData(), 4), "VC2!");

    VendaroProcessor fresh;
    // A state in which nothing was set has to survive the same round trip, without restoring
    // inventing a kit pack.
    const auto freshBlock = saved (fresh);
    VendaroProcessor other;
    restore (other, freshBlock);
    EXPECT_EQ (saved (other), freshBlock) << "a state without a kit pack gains none";
}

TEST (PluginState, BlocksThatAreNotOursChangeNothing)
{
    VendaroProcessor source;
    // Volume and page differ from the receiving processor's values, so even a partly accepted
    // block would be noticed.
    source.volume = 0.1f;
    source.state.setProperty ("page", 3, nullptr);
    const auto good = saved (source);

    auto badMagic = good;
    // One wrong byte in the marker is enough for the block to count as foreign, although the XML
    // behind it is intact.
    static_cast<char*> (badMagic.getData())[0] = 'X';
    // Eight bytes are just the header, marker and text length, with no XML after it.
    const juce::MemoryBlock shortBlock (good.getData(), 8);
    // The third block is well formed and carries familiar attributes, but its root tag is not
    // VendaroUI. The last one is empty.
    const juce::MemoryBlock cases[] = { badMagic, shortBlock, blockOf ("<Other volume=\"0.1\" page=\"3\"/>"), {} };

    for (const auto& block : cases)
    {
        VendaroProcessor processor;
        processor.volume = 0.6f;
        // Taken after the volume is set, so the comparison covers the whole state including that
        // change.
        const auto before = saved (processor);
        restore (processor, block);
        EXPECT_EQ (saved (processor), before) << block.getSize();
        EXPECT_EQ (processor.volume.load(), 0.6f);
    }
}

TEST (PluginState, RestoreClampsVolumeAndTarget)
{
    struct Case { const char* attributes; float volume; int target; };
    // A finite volume is limited to 0 to 1, but one that is missing or not finite becomes 0.8.
    // 1e300 is finite as a double and too large for a float, so it gives 0.8 and not 1. A target
    // other than 0 or 1 becomes 0.
    const Case cases[] = {
        { "volume=\"1.7\" midiTarget=\"1\"", 1.0f, 1 },
        { "volume=\"-0.3\" midiTarget=\"2\"", 0.0f, 0 },
        { "volume=\"nan\"", 0.8f, 0 },
        { "volume=\"inf\"", 0.8f, 0 },
        { "volume=\"1e300\"", 0.8f, 0 },
        { "", 0.8f, 0 },
        { "volume=\"0.25\" midiTarget=\"-1\"", 0.25f, 0 },
    };

    for (const auto& c : cases)
    {
        VendaroProcessor processor;
        // Neither value is the fallback, so a missing attribute is seen to reset the field (0.5 to
        // 0.8, 1 to 0) and not just leave it alone.
        processor.volume = 0.5f;
        processor.midiTarget = 1;
        processor.parameters.getParameter ("smp_attack")->setValueNotifyingHost (0.5f);
        restore (processor, blockOf (juce::String ("<VendaroUI page=\"2\" ") + c.attributes + "/>"));

        EXPECT_EQ (processor.volume.load(), c.volume) << c.attributes;
        EXPECT_EQ (processor.midiTarget.load(), c.target) << c.attributes;
        EXPECT_EQ ((int) processor.state.getProperty ("page"), 2) << "the tree is restored without PARAMS";
        EXPECT_FLOAT_EQ (parameterValue (processor, "smp_attack"), 0.5f) << "parameters stay without PARAMS";
    }
}

TEST (PluginState, RestoreLoadsTheSamplerSoundWithItsRootClamped)
{
    const auto folder = folderWithSounds ("state-sampler", { "tone.wav", "other.wav" });
    const auto sound = folder.getChildFile ("tone.wav");
    const auto other = folder.getChildFile ("other.wav");

    struct Case { juce::String file, root; int expectedRoot; bool loads; };
    // A root is cut to a whole number and limited to 0 to 127: "200" gives 127 and "60.9" gives
    // 60. Without a usable root it is 60. The last four files cannot be loaded (missing, a folder,
    // another system's path, a relative path), so their root of 48 must not take effect either.
    const Case cases[] = {
        { sound.getFullPathName(), "200", 127, true },
        { sound.getFullPathName(), "-5", 0, true },
        { sound.getFullPathName(), "60.9", 60, true },
        { sound.getFullPathName(), "nan", 60, true },
        { sound.getFullPathName(), "", 60, true },
        { folder.getChildFile ("moved.wav").getFullPathName(), "48", 60, false },
        { folder.getFullPathName(), "48", 60, false },
        { "C:\\Packs\\tone.wav", "48", 60, false },
        { "tone.wav", "48", 60, false },
    };

    for (const auto& c : cases)
    {
        VendaroProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        // Loads another sound with root 60 first, so a restore that fails has something to leave
        // in place.
        ASSERT_TRUE (processor.loadSamplerSound (other, 60, 0.0, "other"));

        auto xml = std::make_unique<juce::XmlElement> ("VendaroUI");
        auto* sampler = xml->createNewChildElement ("Sampler");
        sampler->setAttribute ("file", c.file);
        // An empty root stands for a missing attribute, which is a different case from an
        // attribute with no text.
        if (c.root.isNotEmpty())
            sampler->setAttribute ("root", c.root);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        restore (processor, block);

        const auto where = c.file + " root " + c.root;
        EXPECT_EQ (processor.samplerEngine.soundFile(), (c.loads ? sound : other).getFullPathName()) << where;
        EXPECT_EQ (processor.state.getChildWithName ("Sampler").getProperty ("file").toString(), c.file)
            << "the child stays as restored: " << where;

        // Has to come after the restore: the XML names no MIDI target, so restoring sets it to 0,
        // and the note would not reach the sampler.
        processor.setMidiTarget (1);
        play (processor, c.expectedRoot);
        // A key equal to the root plays untransposed, so a target pitch of 0 proves which root is
        // in force.
        EXPECT_EQ (processor.samplerEngine.voice (0).targetPitch, 0.0) << "root " << c.expectedRoot << ": " << where;
    }
}

TEST (PluginState, RestoredKitPlaysItsPadsAndDropsFilesThatAreGone)
{
    const auto pack = folderWithSounds ("state-kit", { "kick.wav", "snare.wav" });
    const auto kick = pack.getChildFile ("kick.wav");
    const auto snare = pack.getChildFile ("snare.wav");

    // The pads name no pack, so their sounds count as the kit's own. Pads 0 and 1 can be loaded,
    // pad 2 names a file that does not exist and pad 3 a path of another system.
    const auto xml = "<VendaroUI volume=\"0.5\" kitPack=\"" + pack.getFullPathName() + "\"><Kits><Kit pack=\""
                     + pack.getFullPathName() + "\">"
                     + "<Pad index=\"0\" id=\"kick\" category=\"kick\" file=\"" + kick.getFullPathName() + "\"/>"
                     + "<Pad index=\"1\" id=\"snare\" category=\"snare_clap\" file=\"" + snare.getFullPathName() + "\"/>"
                     + "<Pad index=\"2\" id=\"gone\" category=\"perc\" file=\"" + pack.getChildFile ("gone.wav").getFullPathName() + "\"/>"
                     + "<Pad index=\"3\" id=\"win\" category=\"perc\" file=\"C:\\Packs\\perc.wav\"/>"
                     + "</Kit></Kits></VendaroUI>";

    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    restore (processor, blockOf (xml));

    EXPECT_EQ (processor.kitPlayer.padFile (0), kick.getFullPathName());
    EXPECT_EQ (processor.kitPlayer.padFile (1), snare.getFullPathName());
    EXPECT_TRUE (processor.kitPlayer.padFile (2).isEmpty());
    EXPECT_TRUE (processor.kitPlayer.padFile (3).isEmpty()) << "a path of another system stays empty";
    EXPECT_EQ (padOf (processor, pack, 3).getProperty ("file").toString(), "C:\\Packs\\perc.wav") << "and is kept";

    const auto heard = play (processor, 36);
    // File and host both run at 48 kHz, so frame 300 is heard at frame 300: 0.3 times the volume
    // 0.5 gives 0.15. The mono sound reaches both channels.
    EXPECT_NEAR (heard.getSample (0, 300), ramp (300) * 0.5f, 1.0e-6f) << "pad 1 at the restored volume";
    EXPECT_NEAR (heard.getSample (1, 300), ramp (300) * 0.5f, 1.0e-6f);
    // Key 36 is pad index 0, so key 38 is index 2. Pad 0 is still sounding, as only 1024 of its
    // 4800 frames have been rendered.
    play (processor, 38);
    EXPECT_FALSE (processor.kitPlayer.playing[2].load()) << "the pad whose file is gone is empty";
    EXPECT_TRUE (processor.kitPlayer.playing[0].load());

    VendaroProcessor foreign;
    foreign.prepareToPlay (48000.0, 512);
    restore (foreign, blockOf ("<VendaroUI kitPack=\"C:\\Packs\\Drums\"/>"));
    // The processor reports no kit pack, yet the tree keeps the text, so a project opened here and
    // saved again still works on the system it came from.
    EXPECT_EQ (foreign.getKitPack(), juce::File());
    EXPECT_EQ (foreign.state.getProperty ("kitPack").toString(), "C:\\Packs\\Drums") << "a foreign kit pack is kept";
    EXPECT_EQ (vdtest::peak (play (foreign, 36)), 0.0f);
}

// A pad's path comes from the project and can name anything the process can open. To be loaded it
// must be a regular file that really lies inside a folder with a manifest, the one the pad names
// or else the kit's own; in the Favourites kit it must be a favourite.
TEST (PluginState, AHostProjectsPadsPlayOnlyRegularFilesOfTheirPackOrTheFavourites)
{
    const auto pack = folderWithSounds ("state-hostile/Drums", { "kick.wav" });
    const auto other = folderWithSounds ("state-hostile/Other", { "tom.wav", "liked.wav" });
    // Has no manifest, so it is not a pack even when a pad names it as one.
    const auto loose = vdtest::freshFolder ("state-hostile/loose");
    ASSERT_TRUE (writeSound (loose.getChildFile ("outside.wav")));
    // Opening a FIFO for reading waits until something writes to it, so trying it as a sound could
    // hang the restore. mkfifo() fails if the name exists, which is why the folder has to start
    // out empty.
    ASSERT_EQ (::mkfifo (pack.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // By its path the link is inside the pack; only following it shows that the sound lies
    // elsewhere.
    ASSERT_TRUE (loose.getChildFile ("outside.wav").createSymbolicLink (pack.getChildFile ("link.wav"), true));

    // An empty soundPack leaves the pad's pack attribute empty, so the file is judged against the
    // kit's pack.
    const struct { const char* name; juce::File file; juce::File soundPack; bool plays; } cases[] = {
        { "a sound of the pack", pack.getChildFile ("kick.wav"), {}, true },
        { "a sound borrowed from inside its own pack", other.getChildFile ("tom.wav"), other, true },
        { "a system file", juce::File ("/etc/passwd"), {}, false },
        { "a system file with / as its pack", juce::File ("/etc/passwd"), juce::File ("/"), false },
        { "a process's memory", juce::File ("/proc/self/mem"), juce::File ("/proc/self"), false },
        { "a WAV outside any pack", loose.getChildFile ("outside.wav"), loose, false },
        { "a WAV of another pack claimed by this one", other.getChildFile ("tom.wav"), pack, false },
        { "a link out of the pack", pack.getChildFile ("link.wav"), {}, false },
        { "a FIFO inside the pack", pack.getChildFile ("fifo.wav"), {}, false },
    };

    for (const auto& c : cases)
    {
        juce::String xml;
        xml << "<VendaroUI kitPack=\"" << pack.getFullPathName() << "\"><Kits><Kit pack=\"" << pack.getFullPathName() << "\">"
            << "<Pad index=\"0\" id=\"x\" category=\"kick\" file=\"" << c.file.getFullPathName() << "\" pack=\""
            << (c.soundPack == juce::File() ? juce::String() : c.soundPack.getFullPathName()) << "\"/></Kit></Kits></VendaroUI>";

        VendaroProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        restore (processor, blockOf (xml));
        // padFile() is empty when the pad was given no sound, whatever the tree still says.
        EXPECT_EQ (processor.kitPlayer.padFile (0).isNotEmpty(), c.plays) << c.name;
    }

    // The Favourites kit plays a favourite, and nothing else, from wherever it lies.
    vd::setFavourite (other.getChildFile ("liked.wav"), other, true);

    // Both files are readable sounds and neither pad names a pack, so being a favourite is all
    // that separates them.
    for (const auto& [file, plays] : { std::pair { other.getChildFile ("liked.wav"), true }, { loose.getChildFile ("outside.wav"), false } })
    {
        const auto favourites = vd::favouritesFolder().getFullPathName();
        juce::String xml;
        xml << "<VendaroUI kitPack=\"" << favourites << "\"><Kits><Kit pack=\"" << favourites << "\">"
            << "<Pad index=\"0\" id=\"x\" category=\"kick\" file=\"" << file.getFullPathName() << "\"/></Kit></Kits></VendaroUI>";

        VendaroProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        restore (processor, blockOf (xml));
        EXPECT_EQ (processor.kitPlayer.padFile (0).isNotEmpty(), plays) << file.getFullPathName();
    }

    // Takes the favourite back, since it would outlive this test's processors.
    vd::setFavourite (other.getChildFile ("liked.wav"), other, false);
}
