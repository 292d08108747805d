/*
 * Checks the values behind exporting from the sound browser: the uniquely named list of picked
 * sounds, the three tray cards and the status line shown afterwards. The sounds carry nothing but
 * paths, and the tests compare returned values only. The language index is shared state, so tests
 * that compare texts set it first, and the one that switches it puts it back to 0.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "TestHelpers.h"
#include "pages/BrowserExport.h"
#include "platform/UserFolders.h"

namespace
{
namespace be = vd::browseExport;

vd::Sound soundAt (const juce::String& packFolder, const juce::String& relativePath)
{
    vd::Sound sound;
    sound.packFolder = juce::File (packFolder);
    sound.file = sound.packFolder.getChildFile (relativePath);
    return sound;
}

TEST (BrowserExport, SelectedSoundsAreNamedByTheirFileNamesMadeUnique)
{
    const auto a = soundAt ("/packs/Alpha", "kicks/kick.wav");
    const auto b = soundAt ("/packs/Beta", "kicks/kick.wav");
    const auto c = soundAt ("/packs/Beta", "loops/drum_loop/Kick.wav");
    const auto d = soundAt ("/packs/Alpha", "snare.wav");

    const auto list = be::selectedSoundsList ({ &a, &b, &c, &d });

    ASSERT_EQ (list.size(), 4u);
    // Names clash regardless of case and folder: the three kicks become kick.wav, kick 2.wav and
    // Kick 3.wav, the last keeping its own capital. The list keeps the order of the selection.
    const struct
    {
        const vd::Sound& sound;
        const char* name;
    } expected[] = { { a, "kick.wav" }, { b, "kick 2.wav" }, { c, "Kick 3.wav" }, { d, "snare.wav" } };

    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].name, expected[i].name);
        EXPECT_EQ (list[i].file, expected[i].sound.file.getFullPathName());
        EXPECT_EQ (list[i].packFolder, expected[i].sound.packFolder);
    }
}

TEST (BrowserExport, TheThirdCardSaysHowManySoundsArePickedAndNeedsOne)
{
    vd::setLanguageIndex (0);

    const struct
    {
        int selected;
        const char* subtitle;
    } cases[] = { { 0, "Pick sounds in the list first" }, { 1, "Only the 1 sound you picked" }, { 7, "Only the 7 sounds you picked" } };

    for (const auto& c : cases)
    {
        const auto items = be::trayItems (c.selected);
        ASSERT_EQ (items.size(), 3u);
        EXPECT_EQ (items[2].subtitle, c.subtitle);
        // Only the third card depends on the count, so 0 disables it and leaves the other two
        // usable.
        EXPECT_EQ (items[2].enabled, c.selected > 0);
        EXPECT_TRUE (items[0].enabled && items[1].enabled);
        EXPECT_EQ (std::vector<int> ({ items[0].id, items[1].id, items[2].id }), std::vector<int> ({ 1, 2, 3 }));
    }
}

TEST (BrowserExport, StatusShortensOnlyALeadingHomeFolderAndShowsErrorsUnchanged)
{
    vd::setLanguageIndex (0);
    const auto home = vd::homeFolder().getFullPathName();

    // The home folder shortens to ~ only at the start and at a folder boundary; home + "x" merely
    // begins with the same letters. A non-empty error replaces the whole sentence, path and count
    // included.
    EXPECT_EQ (be::statusText ({ {}, home + "/Desktop/Alpha.zip", 12 }), "Exported 12 sounds to ~/Desktop/Alpha.zip");
    EXPECT_EQ (be::statusText ({ {}, "/mnt" + home + "/Alpha", 1 }), "Exported 1 sound to /mnt" + home + "/Alpha");
    EXPECT_EQ (be::statusText ({ {}, home + "x/Alpha", 2 }), "Exported 2 sounds to " + home + "x/Alpha");
    EXPECT_EQ (be::statusText ({ "Couldn't write /x.zip", "/x.zip", 3 }), "Couldn't write /x.zip");

    vd::setLanguageIndex (1);
    // The verb changes with the count as well as the noun, so 1 and 3 need sentences of their own.
    EXPECT_EQ (be::statusText ({ {}, "/mnt/Alpha", 1 }), juce::String (juce::CharPointer_UTF8 ("Se export\xc3\xb3 1 sonido a /mnt/Alpha")));
    EXPECT_EQ (be::statusText ({ {}, "/mnt/Alpha", 3 }), juce::String (juce::CharPointer_UTF8 ("Se exportaron 3 sonidos a /mnt/Alpha")));
    vd::setLanguageIndex (0);
}
}
