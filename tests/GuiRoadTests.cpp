/*
 * Takes one pack through its whole life in the editor: made from dropped WAVs, browsed, exported,
 * turned into a kit, loaded in the sampler, renamed and moved to the Trash. The fixture prepares
 * folders, environment and processor; the test builds the editor on that processor and keeps it to
 * the end. The steps form one chain and depend on their order: the favourites, the kit and the
 * sampler's sound set up early are what the rename is checked against. Work that finishes later is
 * awaited by running the message loop until a condition holds, and audio advances only when render
 * is called.
 */
#include <gtest/gtest.h>

#include "GuiDriving.h"
#include "Language.h"
#include "PackFixtures.h"
#include "PageFixtures.h"
#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "packs/PackList.h"
#include "packs/SafeJson.h"
#include "packs/Settings.h"
#include "pages/KitPanel.h"
#include "pages/SamplerPanel.h"
#include "platform/Trash.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"
#include "window/VendaroEditor.h"

#include <cmath>
#include <csignal>

namespace
{
/** The road of one pack through the editor's pages, with the stand-in engine, temporary
    folders and stubs for the file manager; every step goes through the pages' own handlers. */
class GuiRoad : public ::testing::Test
{
protected:
    juce::File inputs = vdtest::freshFolder ("road-inputs");
    juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    juce::File bin = vdtest::freshFolder ("road-bin");
    // The stub folder goes first in PATH, so a program looked up by name is found there before the
    // system's own. Members are initialised in declaration order, so bin has to stay above this
    // line.
    vdtest::ScopedEnvironment path { "PATH", (bin.getFullPathName() + ":" + std::getenv ("PATH")).toRawUTF8() };
    vdtest::ScopedEnvironment engine { "VENDARO_ENGINE_EXE", VENDARO_STANDIN_ENGINE };
    std::unique_ptr<VendaroProcessor> processor;
    std::unique_ptr<VendaroEditor> editor;
    vdtest::FixedPlayHead playHead;
    double beat = 0.0; // the host's beat position, going on from block to block

    GuiRoad()
    {
        // Language, settings, favourites, Trash and packs are put back to a known start before the
        // processor is built further down, so that leftovers of an earlier test don't reach it.
        vd::setLanguageIndex (0);
        vd::settingsFile().deleteFile();
        vd::writeSettings ({ { "autoUpdateCheck", "0" } });
        vd::favouritesFile().deleteFile();
        vd::homeTrashFolder().deleteRecursively();
        vdtest::freshFolder ("packs");
        vd::supportFolder().getChildFile ("standin-script.txt").replaceWithText ("step:20");
        desktop.deleteRecursively();
        desktop.createDirectory();

        for (const auto* name : { "dbus-send", "xdg-open" })
        {
            // Each stub does nothing and reports success with exit code 0. The plain newline
            // matters, as a carriage return after /bin/sh would break the script's first line;
            // without the execute permission the search through PATH would pass the stub over.
            bin.getChildFile (name).replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
            bin.getChildFile (name).setExecutePermission (true);
        }

        // The destructor kills the process whose pid this file holds, so a file from an earlier
        // run must not survive into this test.
        vd::supportFolder().getChildFile ("engine.json").deleteFile();
        processor = std::make_unique<VendaroProcessor>();
        processor->prepareToPlay (44100.0, 512);
        // The processor keeps a bare pointer to playHead, which is declared after it and would be
        // destroyed first. The destructor therefore resets the processor by hand while playHead
        // still exists.
        processor->setPlayHead (&playHead);
    }

    ~GuiRoad() override
    {
        // The editor was built on a reference to the processor, so it goes first. Cancelled
        // dialogs need the message loop to close, hence the wait of up to two seconds before the
        // processor goes too.
        editor.reset();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        vdtest::runMessageLoopUntil ([] { return vdtest::alertWindows().empty(); }, 2000);
        processor.reset();

        // A missing property gives pid 0. Only a positive number may reach kill, which takes 0 and
        // negative values as process groups: 0 would send SIGKILL to the tests' own group.
        if (const int pid = vd::readJsonFile (vd::supportFolder().getChildFile ("engine.json")).getProperty ("pid", 0); pid > 0)
            ::kill (pid, SIGKILL);

        vd::supportFolder().getChildFile ("engine.json").deleteFile();
        vd::supportFolder().getChildFile ("standin-script.txt").deleteFile();
        vdtest::freshFolder ("packs");
        vd::favouritesFile().deleteFile();
    }

    // Writes three seconds (3 * 44100 frames) of a stereo sine at half of full scale. The
    // frequency is in radians per sample, not in hertz: 0.03 * 44100 / 2π is about 211 Hz.
    juce::File writeInput (const juce::String& name, float frequency)
    {
        const auto file = inputs.getChildFile (name);
        EXPECT_TRUE (vdtest::writeWav (file, vdtest::makeBuffer (2, 3 * 44100, [frequency] (int i) {
            return 0.5f * std::sin ((float) i * frequency);
        }), 44100.0));
        return file;
    }

    /** Renders blocks while the host plays at the tempo; the loudest sample heard. */
    float render (double bpm, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float loudest = 0.0f;

        for (int i = 0; i < blocks; ++i)
        {
            juce::AudioPlayHead::PositionInfo position;
            position.setBpm (bpm);
            position.setIsPlaying (true);
            position.setPpqPosition (beat);
            // At 100 BPM a block lasts 512 / 44100 = 0.0116 s, or 0.0194 beats. The position
            // handed over is that of the block's start, and beat is a member, so a later call goes
            // on where the last one ended.
            beat += 512.0 / 44100.0 * bpm / 60.0;
            playHead.position = position;
            // The input is silent, so the peak measured after processBlock comes from the
            // processor alone.
            buffer.clear();
            processor->processBlock (buffer, midi);
            loudest = juce::jmax (loudest, vdtest::peak (buffer));
        }

        return loudest;
    }
};
}

TEST_F (GuiRoad, OnePackFromMakeToTheTrash)
{
    // MAKE: two stems of one song and a whole track, two sounds of each category.
    editor = std::make_unique<VendaroEditor> (*processor);
    auto& make = editor->getMakePanel();
    ASSERT_TRUE (make.isVisible());

    make.filesDropped ({ writeInput ("Night Drive drums.wav", 0.03f).getFullPathName(),
                         writeInput ("Night Drive bass.wav", 0.01f).getFullPathName(),
                         writeInput ("Whole Song.wav", 0.02f).getFullPathName() }, 10, 10);
    ASSERT_EQ (make.getTracks().size(), 3);
    EXPECT_EQ (make.getTracks()[0].second, "drums");
    EXPECT_EQ (make.getTracks()[1].second, "bass");
    EXPECT_EQ (make.getTracks()[2].second, "");

    make.setAllCounts (2);
    make.getNameEditor().setText ("Road Trip", true);
    make.getMakeButton().triggerClick();

    auto* notice = vdtest::waitForAlert ("Before your first pack");
    ASSERT_NE (notice, nullptr);
    ASSERT_TRUE (vdtest::answer (*notice, "I UNDERSTAND, MAKE THE PACK"));

    auto& browse = editor->getBrowserPanel();
    // Both conditions are needed, since the next lines read the opened pack from the page shown.
    // After a minute without them the engine's job state and error are printed.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return browse.isVisible() && browse.openedPack() != juce::File(); }, 60000))
        << processor->engineClient.jobStatus().state << " " << processor->engineClient.jobStatus().error;

    const auto pack = browse.openedPack();
    const auto read = vd::readPack (pack);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (pack.getFileName(), "Road Trip");
    // Two sounds in each of 18 categories.
    EXPECT_EQ (read->sounds.size(), 36u);
    EXPECT_EQ (processor->state.getProperty ("lastPack").toString(), pack.getFullPathName());

    // BROWSE: a loop auditioned in time with a host at 100 BPM is heard, stretched to it.
    render (100.0, 2);
    int loopRow = -1, kickRow = -1;

    for (int row = 0; row < browse.getNumRows(); ++row)
    {
        // Each index keeps the first match: once it is no longer -1, its condition fails and the
        // old value is assigned again.
        const auto& category = browse.soundAtRow (row)->category;
        loopRow = loopRow < 0 && category == "drum_loop" ? row : loopRow;
        kickRow = kickRow < 0 && category == "kick" ? row : kickRow;
    }

    ASSERT_GE (loopRow, 0);
    ASSERT_GE (kickRow, 0);
    // These are copies of the paths, so they still name the files under the old folder after the
    // rename and can be made relative to it.
    const auto loop = browse.soundAtRow (loopRow)->file, kick = browse.soundAtRow (kickRow)->file;
    browse.rowClicked (loopRow, vdtest::mouseEvent (browse.getList(), { 200.0f, 10.0f }));

    // The processor learns of the host's tempo only from rendered blocks, so each pass renders
    // one. A block is 11.6 ms of audio and the sleep 10 ms, which keeps the passes close to real
    // time.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] {
        render (100.0, 1);
        juce::Thread::sleep (10);
        return std::abs (processor->previewSyncedTempo() - 100.0) < 0.01 && processor->previewPlaying.load();
    }, 20000));
    EXPECT_EQ (processor->previewFile(), loop.getFullPathName());
    // The stretch is written while the loop plays, so the host's blocks come in real time.
    float heard = 0.0f;
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] {
        heard = juce::jmax (heard, render (100.0, 1));
        juce::Thread::sleep (10);
        return heard > 0.05f;
    }, 10000)) << heard;

    // BROWSE: two favourites.
    browse.toggleFavourite (loopRow);
    browse.toggleFavourite (kickRow);
    EXPECT_EQ (vd::favouriteCount(), 2);
    EXPECT_TRUE (vd::isFavourite (loop) && vd::isFavourite (kick));

    // BROWSE: the pack as a .zip on the Desktop, its sounds under the pack's name.
    browse.getActionButton (3).triggerClick();
    ASSERT_TRUE (vdtest::chooseTrayCard (*editor, 1));
    ASSERT_TRUE (vdtest::acceptFileChooser ("Save"));
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return browse.getStatusText().startsWith ("Exported"); }, 20000));
    EXPECT_EQ (browse.getStatusText(), "Exported 36 sounds to ~/Desktop/Road Trip.zip");

    const auto entries = vdtest::zipEntries (desktop.getChildFile ("Road Trip.zip"));
    // As many entries as sounds, so the archive holds nothing besides them.
    EXPECT_EQ (entries.size(), 36);
    EXPECT_TRUE (entries.contains ("Road Trip/kick/kick_01.wav")) << entries.joinIntoString (", ");

    // KIT: the starter kit comes from the pack; the kick pad shuffles to the other kick.
    editor->setPage (2);
    auto& kit = dynamic_cast<KitPanel&> (editor->getPage (2));
    ASSERT_TRUE (kit.hasPack());
    EXPECT_FALSE (vd::kitIsEmpty (kit.kitTree()));
    ASSERT_NE (kit.padSound (0), nullptr);
    // The id is copied because the shuffle replaces the pad's sound. The pack has just two kicks,
    // so a different id of category kick can only be the other one.
    const auto firstKick = kit.padSound (0)->id;

    kit.selectPad (0);
    kit.getButton (KitPanel::ButtonId::shuffle).triggerClick();
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return kit.padSound (0) != nullptr && kit.padSound (0)->id != firstKick; }, 2000));
    EXPECT_EQ (kit.padSound (0)->category, "kick");

    // KIT: EXPORT KIT as a kit folder of numbered WAVs and the rack.
    kit.getButton (KitPanel::ButtonId::exportKit).triggerClick();
    ASSERT_TRUE (vdtest::chooseTrayCard (*editor, 1));
    ASSERT_TRUE (vdtest::acceptFileChooser ("Open"));
    const auto kitFolder = desktop.getChildFile ("Road Trip Kit");
    // The rack is the file waited for; the count below needs the WAVs to be on disk by the time it
    // appears.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return kitFolder.getChildFile ("Road Trip Kit.adg").existsAsFile(); }, 5000))
        << kit.getStatusText();

    int padsWithSounds = 0;

    for (int pad = 0; pad < 16; ++pad)
        padsWithSounds += kit.padSound (pad) != nullptr ? 1 : 0;

    juce::StringArray wavs;

    for (const auto& wav : kitFolder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        wavs.add (wav.getFileName());

    // The folder's listing comes in no fixed order. Sorting by name puts the file numbered 01,
    // that of pad 0, at index 0.
    wavs.sort (false);
    EXPECT_EQ (wavs.size(), padsWithSounds);
    // The exported name drops the source name up to its first underscore: 012_deep_kick.wav would
    // become "01 C1 deep_kick.wav".
    EXPECT_EQ (wavs[0], "01 C1 " + juce::File (kit.padSound (0)->file).getFileNameWithoutExtension().fromFirstOccurrenceOf ("_", false, false) + ".wav");

    // SAMPLER: a sound of the pack, a longer attack, and the WAV with its tags.
    editor->setPage (3);
    auto& sampler = dynamic_cast<SamplerPanel&> (editor->getPage (3));
    ASSERT_NE (sampler.listedPack(), nullptr);
    EXPECT_EQ (sampler.listedPack()->folder, pack);
    ASSERT_NE (sampler.soundAt (0), nullptr);
    sampler.loadSound (*sampler.soundAt (0));
    ASSERT_EQ (processor->samplerEngine.soundFile(), sampler.soundAt (0)->file.getFullPathName());

    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // parameter can be read on the next line without a wait.
    sampler.knobSlider ("smp_attack")->setValue (250.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor->rawParameterValue ("smp_attack", 0.0f), 250.0f, 1.0f);

    sampler.getExportButton().triggerClick();
    ASSERT_TRUE (vdtest::chooseTrayCard (*editor, 1));
    ASSERT_TRUE (vdtest::acceptFileChooser ("Open"));
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return sampler.getStatusText().startsWith ("Written: "); }, 5000))
        << sampler.getStatusText();

    const auto samplerWav = desktop.getChildFile (sampler.getStatusText().fromFirstOccurrenceOf ("Written: ", false, false));
    // The reader owns the stream, and the true has the stream deleted if no reader can be made.
    // JUCE fills MidiUnityNote from the WAV's sampler chunk.
    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (samplerWav), true));
    ASSERT_NE (reader, nullptr) << samplerWav.getFullPathName();
    EXPECT_EQ (reader->metadataValues["MidiUnityNote"], juce::String (sampler.rootNote()));

    // RENAME on BROWSE: the kit, the favourites and the sampler's sound follow the pack.
    editor->setPage (1);
    browse.getActionButton (0).triggerClick();
    auto* renameDialog = vdtest::waitForAlert ("Rename pack");
    ASSERT_NE (renameDialog, nullptr);
    renameDialog->getTextEditor ("name")->setText ("Road Trip Home");
    ASSERT_TRUE (vdtest::answer (*renameDialog, "RENAME"));

    const auto renamed = vd::packsFolder().getChildFile ("Road Trip Home");
    // No wait comes before these checks, so the rename has to be complete when answer returns.
    ASSERT_TRUE (renamed.isDirectory());
    EXPECT_FALSE (pack.exists());
    EXPECT_EQ (browse.openedPack(), renamed);
    EXPECT_EQ (processor->getKitPack(), renamed);
    // The new name begins with the old one, so the check uses the full new path and a slash: the
    // file must lie inside the renamed folder.
    EXPECT_TRUE (processor->state.getChildWithName ("Sampler").getProperty ("file").toString().startsWith (renamed.getFullPathName() + "/"));
    // The path inside the pack stays the same, so the old relative path is looked up under the new
    // folder. The count of two shows that entries were moved, not added.
    EXPECT_TRUE (vd::isFavourite (renamed.getChildFile (loop.getRelativePathFrom (pack))));
    EXPECT_TRUE (vd::isFavourite (renamed.getChildFile (kick.getRelativePathFrom (pack))));
    EXPECT_EQ (vd::favouriteCount(), 2);

    editor->setPage (2);
    ASSERT_TRUE (kit.hasPack());
    ASSERT_NE (kit.padSound (0), nullptr);
    EXPECT_TRUE (juce::File (kit.padSound (0)->file).isAChildOf (renamed));

    // DELETE: the pack goes to the Trash with its .trashinfo, and BROWSE is left without a pack.
    editor->setPage (1);
    browse.getActionButton (4).triggerClick();
    auto* question = vdtest::waitForAlert ("Delete pack");
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (vdtest::answer (*question, "MOVE TO TRASH"));

    EXPECT_FALSE (renamed.exists());
    EXPECT_TRUE (vd::homeTrashFolder().getChildFile ("files/Road Trip Home/manifest.json").existsAsFile());
    // The desktop Trash format percent-encodes the path, so spaces become %20. The newlines on
    // both sides pin the whole line, not just a part of it.
    EXPECT_TRUE (vd::homeTrashFolder().getChildFile ("info/Road Trip Home.trashinfo").loadFileAsString()
                     .contains ("\nPath=" + juce::String (renamed.getFullPathName()).replace (" ", "%20") + "\n"));
    EXPECT_EQ (browse.openedPack(), juce::File());
}
