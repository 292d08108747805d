/*
 * Checks the sampler page's two exports: a Simpler preset placed in Live's User Library and a
 * tagged WAV written to a chosen folder. A test shows the page, loads a sound, starts an export
 * and runs the message loop until the panel stops exporting; the status line and the files on disk
 * are read after that. The fixture points PATH at a folder with a stub file manager, whose log
 * tells what was shown, and removes the library folder around each test.
 */
#include <gtest/gtest.h>

#include "SamplerPanelFixture.h"

#include <sys/stat.h>

namespace
{
using namespace vdtest;

//==============================================================================
class GuiSamplerExport : public GuiSamplerPanel
{
protected:
    juce::File bin = vdtest::freshFolder ("sampler-export-bin");
    juce::File revealed = bin.getChildFile ("revealed.txt");
    // bin is declared first because members are built in order. The stub can run with no other
    // folder in PATH: it names /bin/sh in full, and printf is built into the shell.
    vdtest::ScopedEnvironment path { "PATH", bin.getFullPathName().toRawUTF8() };
    juce::File liveLibrary = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ableton/User Library");
    juce::File wavFolder = vdtest::freshFolder ("sampler-export-out");

    GuiSamplerExport()
    {
        // A file manager that only notes what it was asked to show.
        const auto stub = bin.getChildFile ("xdg-open");
        // The last argument matters: JUCE writes CR LF by default, and the first line would then
        // name an interpreter that does not exist.
        stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + revealed.getFullPathName() + "'\n", false, false, "\n");
        ::chmod (stub.getFullPathName().toRawUTF8(), 0755);
        // A library left behind would enable the first card and lead to numbered preset names.
        liveLibrary.deleteRecursively();
    }

    ~GuiSamplerExport() override { liveLibrary.deleteRecursively(); }

    /** Waits until the export's result reached the page. */
    void waitForExport()
    {
        EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! panel->isExporting(); }, 10000));
    }

    std::vector<std::pair<juce::String, bool>> cards() const
    {
        std::vector<std::pair<juce::String, bool>> shown;

        for (const auto& item : panel->exportTrayItems())
            shown.emplace_back (item.subtitle, item.enabled);

        return shown;
    }
};

// A missing sound outranks a missing library: at first both are absent, yet both cards ask for a
// sound.
TEST_F (GuiSamplerExport, TheCardsSayWhatCanBeExportedNow)
{
    using Cards = std::vector<std::pair<juce::String, bool>>;
    show();
    EXPECT_EQ (cards(), (Cards { { "Load a sound first", false }, { "Load a sound first", false } }));

    panel->loadSound (sound ("kick.wav"));
    EXPECT_EQ (cards(), (Cards { { "No Live User Library on this computer", false },
                                 { "The part between the markers, root and loop inside", true } }));

    liveLibrary.createDirectory();
    EXPECT_EQ (cards(), (Cards { { "Into Live's browser: Simpler > Vendaro", true },
                                 { "The part between the markers, root and loop inside", true } }));
}

TEST_F (GuiSamplerExport, TheSimplerGoesIntoLivesUserLibraryEachTimeUnderANewName)
{
    liveLibrary.createDirectory();
    show();
    panel->exportChosen (true);
    waitForExport();
    EXPECT_EQ (panel->getStatusText(), "Export failed: No sound in the sampler");
    EXPECT_TRUE (panel->statusShowsError());

    panel->loadSound (sound ("chord_loop_01.wav"));
    panel->exportChosen (true);
    waitForExport();
    EXPECT_EQ (panel->getStatusText(), "In Live's browser: Simpler > Vendaro > chord_loop_01");
    EXPECT_FALSE (panel->statusShowsError());
    // The same sound again gets the suffix 2 instead of replacing the first preset, so both files
    // must exist below.
    panel->exportChosen (true);
    waitForExport();
    EXPECT_EQ (panel->getStatusText(), "In Live's browser: Simpler > Vendaro > chord_loop_01 2");

    const auto presets = liveLibrary.getChildFile ("Presets/Vuzezezozaz/Simpler/Vendaro");
    EXPECT_TRUE (presets.getChildFile ("chord_loop_01.adv").existsAsFile());
    EXPECT_TRUE (presets.getChildFile ("chord_loop_01 2.adv").existsAsFile());
    EXPECT_TRUE (liveLibrary.getChildFile ("Samples/Vendaro/Sampler/chord_loop_01.wav").existsAsFile());
}

TEST_F (GuiSamplerExport, TheWavTakesTheSettingsOfTheMomentOfTheChoiceAndIsShown)
{
    show();
    panel->loadSound (sound ("chord_loop_01.wav"));
    panel->setParameter ("smp_transpose", 5.0f);
    panel->setParameter ("smp_slices", 1.0f);
    const auto exported = panel->collectExportSound();
    const auto settings = panel->collectSamplerSettings();
    panel->setParameter ("smp_end", 0.5f); // after the choice: not in the file

    EXPECT_EQ (exported.name, "chord_loop_01");
    // The pack gives the loop's key as D, which becomes 62, two semitones above 60.
    EXPECT_EQ (exported.rootNote, 62);
    EXPECT_DOUBLE_EQ (exported.bpm, 95.5);
    EXPECT_EQ (exported.beats, 4);
    // Index 1 was set above; the settings carry the count it stands for.
    EXPECT_EQ (settings.slices, 8);
    EXPECT_FLOAT_EQ (settings.transpose, 5.0f);
    EXPECT_TRUE (settings.loop);

    panel->writeWavWithTags (wavFolder, exported, settings);

    waitForExport();

    const auto wav = wavFolder.getChildFile ("chord_loop_01 (Sampler).wav");
    EXPECT_EQ (panel->getStatusText(), "Written: chord_loop_01 (Sampler).wav");
    EXPECT_FALSE (panel->statusShowsError());
    ASSERT_TRUE (wav.existsAsFile());

    juce::WavAudioFormat format;
    const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // All 22050 frames are there: had the later end of 0.5 counted, there would be 11025. The
    // transpose of 5 alters neither the length nor the root tag.
    EXPECT_EQ (reader->lengthInSamples, 22050);
    EXPECT_EQ (reader->metadataValues.getValue ("MidiUnityNote", ""), "62");

    // The stub makes the file before it writes the line: wait for the line.
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return revealed.loadFileAsString().contains (wavFolder.getFullPathName()); }, 10000))
        << revealed.loadFileAsString();
}

TEST_F (GuiSamplerExport, TheWavStaysInTheChosenFolderWhateverTheStoredName)
{
    show();
    panel->writeWavWithTags (wavFolder, panel->collectExportSound(), panel->collectSamplerSettings());
    waitForExport();
    EXPECT_EQ (panel->getStatusText(), "Export failed: No sound in the sampler");
    EXPECT_TRUE (panel->statusShowsError());

    panel->loadSound (sound ("kick.wav"));

    for (const auto* hostile : { "../../x", "/tmp/x", "..", "a/../../b" })
    {
        SCOPED_TRACE (hostile);
        // Set after the load, since loading stores the file's own name here.
        processor->state.getChildWithName ("Sampler").setProperty ("name", hostile, nullptr);
        // An export that overwrote an earlier one would leave this count as it was.
        const auto before = wavFolder.getNumberOfChildFiles (juce::File::findFiles);
        panel->writeWavWithTags (wavFolder, panel->collectExportSound(), panel->collectSamplerSettings());
        waitForExport();

        EXPECT_FALSE (panel->statusShowsError()) << panel->getStatusText();
        EXPECT_EQ (wavFolder.getNumberOfChildFiles (juce::File::findFiles), before + 1);

        // Where the name, taken as a path, would have led.
        const auto outside = wavFolder.getChildFile (juce::String (hostile) + " (Sampler).wav");

        // Two dots give the plain file name ".. (Sampler).wav", which lies in the folder itself,
        // so that case is skipped; /tmp/x leads to /tmp.
        if (outside.getParentDirectory() != wavFolder)
            EXPECT_FALSE (outside.exists()) << outside.getFullPathName();
    }

    for (const auto& entry : juce::RangedDirectoryIterator (wavFolder, false, "*", juce::File::findFiles))
        EXPECT_EQ (entry.getFile().getParentDirectory(), wavFolder);
}

}
