/*
 * Sets up what tests of the browse page need: sound packs on disk and a page connected to a
 * working processor. A test describes its sounds with oneShot or loopSound, writeSoundPack turns
 * them into a manifest and WAV files, and BrowsePage::open then builds the page. Packs should be
 * written after the fixture is constructed, because its constructor empties the pack folder and
 * deletes the favourites. Audio only advances when a test calls playBlocks or playRow, as no
 * device drives the processor.
 */
#pragma once

#include "PackFixtures.h"
#include "PageFixtures.h"
#include "TestHelpers.h"
#include "Language.h"
#include "look/LookAndFeel.h"
#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "pages/BrowserPanel.h"
#include "pages/SampleRow.h"
#include "processor/VendaroProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace vdtest
{
/** One sound of a test pack; its WAV file is written unless the file is left out. */
struct TestSound
{
    /* The defaults describe a kick one-shot without key or tempo, so a test names only what
       matters to it. */
    juce::String file, category { "kick" }, section { "oneshot" };
    int lengthMs = 500, bars = 0;
    double bpm = 0.0;
    juce::String key, source, subkind;
};

/* The length stays at the default 500 ms whatever the tempo and number of bars; a test that needs
   them to agree sets lengthMs itself. */
inline TestSound loopSound (const juce::String& file, double bpm, int bars, const juce::String& category = "drum_loop")
{
    TestSound sound;
    sound.file = file;
    sound.category = category;
    sound.section = "loop";
    sound.bpm = bpm;
    sound.bars = bars;
    return sound;
}

inline TestSound oneShot (const juce::String& file, const juce::String& category = "kick")
{
    TestSound sound;
    sound.file = file;
    sound.category = category;
    return sound;
}

/** A waveform overview of 64 (minimum, maximum) pairs, base64 as in a manifest. */
inline juce::String testWaveform()
{
    char bytes[128];

    for (int i = 0; i < 64; ++i)
    {
        /* Levels run from 20 to 119, so both signs fit in a signed byte. The first four are 20,
           57, 94 and 31; the step of 37 makes neighbouring columns differ visibly. */
        const auto level = (char) (20 + (i * 37) % 100);
        bytes[2 * i] = (char) -level;
        bytes[2 * i + 1] = level;
    }

    return juce::Base64::toBase64 (bytes, sizeof (bytes));
}

/** Writes a pack folder in parent with its manifest and a short WAV per sound. */
inline juce::File writeSoundPack (const juce::File& parent, const juce::String& name, const juce::String& created,
                                  const std::vector<TestSound>& sounds, const juce::StringArray& tracks = {})
{
    juce::String samples, trackList;
    const auto waveform = testWaveform();

    for (const auto& s : sounds)
    {
        /* The JSON is put together without escaping, so names must not contain quotes or
           backslashes. The file name doubles as the id, which makes two sounds with the same file
           share an id. The length goes into the manifest only and does not change the WAV written
           below. */
        samples << (samples.isEmpty() ? "" : ", ") << "{ \"id\": \"" << s.file << "\", \"category\": \"" << s.category
                << "\", \"section\": \"" << s.section << "\", \"subkind\": \"" << s.subkind << "\", \"source\": \""
                << s.source << "\", \"key\": \"" << s.key << "\", \"file\": \"" << s.file << "\", \"length_ms\": "
                << s.lengthMs << ", \"bars\": " << s.bars << ", \"bpm\": " << s.bpm << ", \"waveform\": \"" << waveform
                << "\" }";
    }

    for (const auto& track : tracks)
        trackList << (trackList.isEmpty() ? "" : ", ") << "{ \"file\": \"" << track << "\", \"path\": \"" << track << "\" }";

    const auto folder = writePack (parent, name, manifestWith ("\"created\": \"" + created + "\", \"tracks\": [" + trackList
                                                               + "], \"samples\": [" + samples + "]"));

    for (const auto& s : sounds)
    {
        const auto file = folder.getChildFile (s.file);
        /* A sound's file may lie in a subfolder of the pack, which has to exist before the WAV is
           written. */
        file.getParentDirectory().createDirectory();
        writeWav (file, 4410);
    }

    return folder;
}

/** A page with a real processor, the program's look and the editor's default page size;
    packs and favourites start empty and the language is English. */
class BrowsePage : public ::testing::Test
{
public:
    /* Declared before the page so that it is destroyed after it: a JUCE component must not outlive
       its look and feel. */
    vd::LookAndFeel lookAndFeel;
    std::unique_ptr<VendaroProcessor> processor;
    std::unique_ptr<BrowserPanel> page;

    BrowsePage()
    {
        vd::setLanguageIndex (0);
        /* Packs and favourites are cleared before the processor is made, so it cannot pick up what
           an earlier test left behind. */
        freshFolder ("packs");
        vd::favouritesFile().deleteFile();
        processor = std::make_unique<VendaroProcessor>();
        processor->prepareToPlay (44100.0, 512);
    }

    ~BrowsePage() override
    {
        /* The page was built with a reference to the processor, so it has to go first. The files
           are removed once neither is left to use them. */
        page.reset();
        processor.reset();
        vd::favouritesFile().deleteFile();
        vd::setLanguageIndex (0);
        freshFolder ("packs");
    }

    /* Calling this again replaces the page, and references to the old one dangle. The new page is
       constructed before the old one is destroyed, so for a moment both are connected to the
       processor. */
    BrowserPanel& open (int width = 1180, int height = 652)
    {
        page = std::make_unique<BrowserPanel> (*processor);
        page->setLookAndFeel (&lookAndFeel);
        page->setSize (width, height);
        page->setVisible (true);
        return *page;
    }

    static juce::File packsRoot() { return vd::packsFolder(); }

    /** Runs the audio for a number of blocks of 512 frames. */
    void playBlocks (int blocks)
    {
        /* The block length matches the 512 frames announced to prepareToPlay. */
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    }

    /** Auditions the row's sound and lets the audio start it. */
    void playRow (int row)
    {
        ASSERT_NE (page->soundAtRow (row), nullptr);
        ASSERT_TRUE (page->playPreview (*page->soundAtRow (row)));
        /* The condition itself renders a block each time it is checked, so messages and audio
           advance in turn until the processor reports the preview. A failed ASSERT leaves only
           this function; the calling test goes on. */
        ASSERT_TRUE (runMessageLoopUntil ([&] { playBlocks (1); return processor->previewPlaying.load(); }, 2000));
    }

    /* Null when the list has no component for the row, as for one scrolled out of view, or when
       the component is of another type. */
    vd::SampleRow* rowComponent (int row)
    {
        return dynamic_cast<vd::SampleRow*> (page->getList().getComponentForRowNumber (row));
    }

    /* Names come in row order, so a test can compare filtering and sorting with one list. The page
       has to be open. */
    juce::StringArray visibleFileNames() const
    {
        juce::StringArray names;

        for (int row = 0; row < (int) page->getVisibleSounds().size(); ++row)
            names.add (page->soundAtRow (row)->file.getFileName());

        return names;
    }
};

}
