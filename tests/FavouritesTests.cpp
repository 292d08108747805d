/*
 * Tests the list of favourite sounds through its public calls and the JSON file behind it. A test
 * either marks sounds and looks at what was saved, or writes the file as another process would and
 * looks at what is read. The fixture gives each test two small packs and clears the shared data
 * folder before and after. The last test stands outside the fixture, because it needs a process
 * that has no data folder at all.
 */
#include "PackFixtures.h"

#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
/** Favourites live in the process's one data folder: each test starts with no file there,
    which the cache notices at its next call. */
class Favourites : public ::testing::Test
{
protected:
    // Stays first: the two packs below are written into this folder by their own initialisers.
    juce::File packs = vdtest::freshFolder ("favourite-packs");
    juce::File kickPack = vdtest::writePack (packs, "Kicks", soundsManifest ({ { "k1.wav", "song a" }, { "k2.wav", "song b" } }));
    juce::File loopPack = vdtest::writePack (packs, "Loops", soundsManifest ({ { "l1.wav", "song a" } }));

    void SetUp() override { removeFavouritesFiles(); }
    void TearDown() override { removeFavouritesFiles(); }

    // The wildcard also takes the ".broken" copies that a save sets aside. What it finds may be a
    // FIFO or a link as well as a plain file.
    static void removeFavouritesFiles()
    {
        for (const auto& entry : juce::RangedDirectoryIterator (vd::dataFolder(), false, "Favourites.json*"))
            entry.getFile().deleteRecursively();

        // Makes that next call now, while no file is there, so that a test which starts by writing
        // its own file doesn't begin from the list of the test before.
        vd::favourites();
    }

    // Each sound's id is its file name. The texts go into the JSON unescaped, so names with quotes
    // or backslashes would break the manifest.
    static juce::String soundsManifest (std::initializer_list<std::pair<const char*, const char*>> sounds)
    {
        juce::StringArray samples;

        for (const auto& [file, source] : sounds)
            samples.add (juce::String ("{ \"id\": \"") + file + "\", \"file\": \"" + file + "\", \"source\": \"" + source + "\" }");

        return vdtest::manifestWith ("\"samples\": [" + samples.joinIntoString (",") + "]");
    }

    // Takes raw JSON texts rather than pairs, so that tests can write malformed elements too. A
    // failed ASSERT_TRUE leaves this helper but not the test that called it.
    static void writeFavouritesFile (const juce::StringArray& elements)
    {
        const auto text = "{ \"format\": \"vendaro-favourites\", \"version\": 1, \"sounds\": [" + elements.joinIntoString (",") + "] }";
        ASSERT_TRUE (vd::favouritesFile().replaceWithText (text));
    }

    // JSON::toString adds the quotes and escapes the paths.
    static juce::String element (const juce::String& file, const juce::String& pack)
    {
        return "{ \"file\": " + juce::JSON::toString (file) + ", \"pack\": " + juce::JSON::toString (pack) + " }";
    }

    // Parses the file itself, so it shows what was saved and not what the cache holds. A missing
    // or unparsable file gives a void var, whose size is 0, the same as for an empty list.
    static juce::var savedSounds()
    {
        return juce::JSON::parse (vd::favouritesFile().loadFileAsString())["sounds"];
    }
};

TEST_F (Favourites, SetsAndClearsAndSavesThroughTheFile)
{
    const auto kick = kickPack.getChildFile ("k1.wav");
    EXPECT_FALSE (vd::isFavourite (kick));

    vd::setFavourite (kick, kickPack, true);
    EXPECT_TRUE (vd::isFavourite (kick));
    EXPECT_EQ (vd::favouriteCount(), 1);

    const auto text = vd::favouritesFile().loadFileAsString();
    // The file is saved with CRLF line ends.
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto saved = juce::JSON::parse (text);
    EXPECT_EQ (saved["format"].toString(), "vendaro-favourites");
    EXPECT_EQ ((int) saved["version"], 1);
    ASSERT_EQ (saved["sounds"].size(), 1);
    EXPECT_EQ (saved["sounds"][0]["file"].toString(), kick.getFullPathName());
    EXPECT_EQ (saved["sounds"][0]["pack"].toString(), kickPack.getFullPathName());

    vd::setFavourite (kick, kickPack, false);
    EXPECT_FALSE (vd::isFavourite (kick));
    EXPECT_EQ (savedSounds().size(), 0);
}

TEST_F (Favourites, WritesOnlyWhenSomethingChanges)
{
    const auto kick = kickPack.getChildFile ("k1.wav");
    vd::setFavourite (kick, kickPack, true);
    const auto written = vd::fileStamp (vd::favouritesFile());

    // Neither call changes anything: k1.wav is marked already and k2.wav never was. An equal stamp
    // shows that the file was left alone.
    vd::setFavourite (kick, kickPack, true);
    vd::setFavourite (kickPack.getChildFile ("k2.wav"), kickPack, false);
    EXPECT_EQ (vd::fileStamp (vd::favouritesFile()), written);
    EXPECT_EQ (vd::favouriteCount(), 1);
}

TEST_F (Favourites, RefusesFilesOutsideTheirPack)
{
    const auto outside = vdtest::freshFolder ("favourites-outside");
    ASSERT_TRUE (outside.createSymbolicLink (kickPack.getChildFile ("out"), true));

    // In turn: a file of another pack, a path that is inside the pack by its text but leaves it
    // through a link, and the pack folder itself.
    for (const auto& file : { loopPack.getChildFile ("l1.wav"), kickPack.getChildFile ("out/x.wav"), kickPack })
    {
        vd::setFavourite (file, kickPack, true);
        EXPECT_FALSE (vd::isFavourite (file)) << file.getFullPathName();
    }

    // A refused sound must not even create the file.
    EXPECT_FALSE (vd::favouritesFile().exists());
}

TEST_F (Favourites, ReadsWhatAnotherProcessWroteAndDropsInvalidElements)
{
    // Puts k1.wav in both the cache and the file. The file written below leaves it out, so a stale
    // cache would show up in the first check.
    vd::setFavourite (kickPack.getChildFile ("k1.wav"), kickPack, true);
    ASSERT_TRUE (vdtest::freshFolder ("favourites-outside").createSymbolicLink (kickPack.getChildFile ("out"), true));

    const auto kick2 = kickPack.getChildFile ("k2.wav").getFullPathName();
    // Just the first element is valid. The others are, in order: a relative file, a relative pack,
    // a file of another pack, a path that climbs out with "..", the pack folder itself, a path
    // that leaves through the link, an object without usable paths, and plain text.
    writeFavouritesFile ({ element (kick2, kickPack.getFullPathName()),
                           element ("k1.wav", kickPack.getFullPathName()),
                           element (kick2, "Kicks"),
                           element (loopPack.getChildFile ("l1.wav").getFullPathName(), kickPack.getFullPathName()),
                           element (kickPack.getFullPathName() + "/../Loops/l1.wav", kickPack.getFullPathName()),
                           element (kickPack.getFullPathName(), kickPack.getFullPathName()),
                           element (kickPack.getChildFile ("out/x.wav").getFullPathName(), kickPack.getFullPathName()),
                           "{ \"file\": 3 }", "\"text\"" });

    EXPECT_FALSE (vd::isFavourite (kickPack.getChildFile ("k1.wav")));
    EXPECT_TRUE (vd::isFavourite (juce::File (kick2)));
    EXPECT_EQ (vdtest::pairsOf (vd::favouritesCopy()), (vdtest::TextPairs { { kick2, kickPack.getFullPathName() } }));
}

TEST_F (Favourites, ThoseOfAPackThatIsGoneAreKeptByTheTextRulesAndShowAgainWhenItIsBack)
{
    const auto kicks = kickPack.getFullPathName();
    const auto k1 = kickPack.getChildFile ("k1.wav").getFullPathName();
    const auto k2 = kickPack.getChildFile ("k2.wav").getFullPathName();
    // Moving the pack away leaves nothing on disk to resolve its paths against, so its favourites
    // can be judged by their text alone.
    const auto trashed = packs.getChildFile ("Trash/Kicks");
    ASSERT_TRUE (trashed.getParentDirectory().createDirectory());
    ASSERT_TRUE (kickPack.moveFileTo (trashed));

    // The first and last elements are plain absolute paths inside the pack and are kept. Those
    // with "..", "." or "~" are dropped, and so is the pack folder itself, although a "." would
    // lead to the same file.
    writeFavouritesFile ({ element (k1, kicks),
                           element (kicks + "/../Loops/l1.wav", kicks),
                           element (kicks + "/./k1.wav", kicks),
                           element ("~/Kicks/k1.wav", kicks),
                           element (k1, "~/Kicks"),
                           element (kicks, kicks),
                           element (k2, kicks) });
    EXPECT_EQ (vdtest::pairsOf (vd::favouritesCopy()), (vdtest::TextPairs { { k1, kicks }, { k2, kicks } }));

    vd::setFavourite (loopPack.getChildFile ("l1.wav"), loopPack, true);
    // The two sounds of the absent pack plus l1.wav: a save must not lose favourites whose pack
    // can't be found just now.
    EXPECT_EQ (savedSounds().size(), 3);

    ASSERT_TRUE (trashed.moveFileTo (kickPack));
    // With the folder back under its old name, the sounds show again without being marked anew, in
    // the order of the list.
    const auto pack = vd::readPack (vd::favouritesFolder());
    juce::StringArray files;

    for (const auto& sound : pack->sounds)
        files.add (sound.packName + "/" + sound.file.getFileName());

    EXPECT_EQ (files, juce::StringArray ({ "Kicks/k1.wav", "Kicks/k2.wav", "Loops/l1.wav" }));
}

TEST_F (Favourites, ReadsAtMostTenThousand)
{
    juce::StringArray elements;

    // The <= is meant: it writes 10,001 elements, s0 to s10000, one more than the cap. The sound
    // files don't exist, which doesn't stop them from being counted.
    for (int i = 0; i <= vd::maxFavourites; ++i)
        elements.add (element (kickPack.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName(), kickPack.getFullPathName()));

    writeFavouritesFile (elements);
    EXPECT_EQ (vd::favouriteCount(), 10000);
    EXPECT_TRUE (vd::isFavourite (kickPack.getChildFile ("s9999.wav")));
    EXPECT_FALSE (vd::isFavourite (kickPack.getChildFile ("s10000.wav")));
}

TEST_F (Favourites, ASaveKeepsTheEntriesBeyondTheCapThatItDidNotRead)
{
    // 12,000 favourites, written by another copy of the program.
    juce::StringArray elements;

    for (int i = 0; i < 12000; ++i)
        elements.add (element (kickPack.getFullPathName() + "/s" + juce::String (i) + ".wav", kickPack.getFullPathName()));

    writeFavouritesFile (elements);
    ASSERT_EQ (vd::favouriteCount(), vd::maxFavourites);

    // The cap counts the entries that were read, here 10,000, so one more is refused and the list
    // stays as it was.
    EXPECT_TRUE (vd::setFavourite (kickPack.getChildFile ("k1.wav"), kickPack, true).failed()) << "the cap is reached";
    EXPECT_FALSE (vd::isFavourite (kickPack.getChildFile ("k1.wav")));

    // Clearing s5 leaves 9,999 entries in the list. The unread ones must not move up into the free
    // place, or adding k1.wav next would be refused.
    ASSERT_TRUE (vd::setFavourite (kickPack.getChildFile ("s5.wav"), kickPack, false).wasOk());
    ASSERT_TRUE (vd::setFavourite (kickPack.getChildFile ("k1.wav"), kickPack, true).wasOk());

    // Without s5, the read entries s0 to s9999 fill places 0 to 9998. The added k1.wav takes 9999,
    // ahead of the unread ones, which keep their order from 10000 to 11999. That makes 12,000
    // again.
    const auto saved = savedSounds();
    ASSERT_EQ (saved.size(), 12000);
    EXPECT_EQ (saved[9998]["file"].toString(), kickPack.getFullPathName() + "/s9999.wav");
    EXPECT_EQ (saved[9999]["file"].toString(), kickPack.getChildFile ("k1.wav").getFullPathName());
    EXPECT_EQ (saved[10000]["file"].toString(), kickPack.getFullPathName() + "/s10000.wav");
    EXPECT_EQ (saved[11999]["file"].toString(), kickPack.getFullPathName() + "/s11999.wav");

    // The entries not read move with their pack too.
    const auto renamed = packs.getChildFile ("Kicks 2");
    ASSERT_TRUE (kickPack.moveFileTo (renamed));
    vd::moveFavourites (kickPack, renamed);
    EXPECT_EQ (savedSounds()[11999]["file"].toString(), renamed.getFullPathName() + "/s11999.wav");
    EXPECT_EQ (savedSounds()[11999]["pack"].toString(), renamed.getFullPathName());
}

TEST_F (Favourites, AddingStopsAtTheCapWithAMessageAndSavesOnce)
{
    juce::StringArray elements;

    // Leaves exactly one free place for the two sounds below.
    for (int i = 0; i < vd::maxFavourites - 1; ++i)
        elements.add (element (loopPack.getFullPathName() + "/s" + juce::String (i) + ".wav", loopPack.getFullPathName()));

    writeFavouritesFile (elements);
    const std::vector<vd::SoundInPack> sounds { { kickPack.getChildFile ("k1.wav"), kickPack },
                                                { kickPack.getChildFile ("k2.wav"), kickPack } };

    // The call fails as a whole, yet what fitted stays: k1.wav takes the last place and is saved,
    // k2.wav is left out. A failed result therefore doesn't mean that nothing changed.
    const auto added = vd::setFavourites (sounds, true);
    EXPECT_EQ (added.getErrorMessage(), "You have 10,000 favourites, the most Vendaro keeps. Unmark some to add others.");
    EXPECT_TRUE (vd::isFavourite (kickPack.getChildFile ("k1.wav")));
    EXPECT_FALSE (vd::isFavourite (kickPack.getChildFile ("k2.wav")));
    EXPECT_EQ (savedSounds().size(), vd::maxFavourites);

    // k2.wav was never marked, and clearing it is still no error. Taking out k1.wav brings the
    // count back to 9,999.
    EXPECT_TRUE (vd::setFavourites (sounds, false).wasOk());
    EXPECT_EQ (savedSounds().size(), vd::maxFavourites - 1);
}

TEST_F (Favourites, KeepsAnUnreadableFileAsideBeforeTheFirstWrite)
{
    ASSERT_TRUE (vd::favouritesFile().replaceWithText ("{ \"sounds\": [ truncated"));
    // Reading alone gives an empty list. The checks below look for the copy after the first write.
    EXPECT_EQ (vd::favouriteCount(), 0);

    // The bad text must survive under the ".broken" name, since this write would otherwise destroy
    // what the user might still rescue.
    vd::setFavourite (kickPack.getChildFile ("k1.wav"), kickPack, true);
    EXPECT_EQ (vd::favouritesFile().getSiblingFile ("Favourites.json.broken").loadFileAsString(), "{ \"sounds\": [ truncated");
    EXPECT_EQ (savedSounds().size(), 1);

    // By now the file is one that the program wrote itself, so a second save has nothing to set
    // aside.
    vd::setFavourite (kickPack.getChildFile ("k2.wav"), kickPack, true);
    EXPECT_EQ (savedSounds().size(), 2);
    EXPECT_FALSE (vd::favouritesFile().getSiblingFile ("Favourites.json 2.broken").exists());
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a plain
// read of either would hang here rather than fail.
TEST_F (Favourites, TreatsAFifoOrDeviceAsUnreadableWithoutWaiting)
{
    ASSERT_EQ (::mkfifo (vd::favouritesFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (vd::favouriteCount(), 0);
    // The save moves the FIFO aside like any unreadable file and puts a regular file in its place,
    // which the next check can then read.
    vd::setFavourite (kickPack.getChildFile ("k1.wav"), kickPack, true);
    EXPECT_EQ (savedSounds().size(), 1);
    EXPECT_TRUE (vd::favouritesFile().getSiblingFile ("Favourites.json.broken").exists());

    // The regular file saved above has to go before the link can take its name.
    vd::favouritesFile().deleteFile();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (vd::favouritesFile(), true));
    EXPECT_EQ (vd::favouriteCount(), 0);
}

TEST_F (Favourites, FollowAPackGivenANewName)
{
    // Not a file on disk: marking checks where the path lies, not whether a sound is there.
    const auto sub = kickPack.getChildFile ("sub/k3.wav");
    vd::setFavourite (kickPack.getChildFile ("k1.wav"), kickPack, true);
    vd::setFavourite (sub, kickPack, true);
    vd::setFavourite (loopPack.getChildFile ("l1.wav"), loopPack, true);
    // Joined as text, because getChildFile takes a name that starts with "~" for an absolute path
    // and would drop the pack's folder.
    vd::setFavourite (juce::File (kickPack.getFullPathName() + "/~sub/k4.wav"), kickPack, true);

    const auto renamed = packs.getChildFile ("Kicks Renamed");
    // The folder moves first and the favourites follow, so both paths are handed over when just
    // the new one exists.
    ASSERT_TRUE (kickPack.moveFileTo (renamed));
    vd::moveFavourites (kickPack, renamed);

    EXPECT_TRUE (vd::isFavourite (renamed.getChildFile ("k1.wav")));
    EXPECT_TRUE (vd::isFavourite (renamed.getChildFile ("sub/k3.wav")));
    EXPECT_TRUE (vd::isFavourite (juce::File (renamed.getFullPathName() + "/~sub/k4.wav")));
    EXPECT_FALSE (vd::isFavourite (kickPack.getChildFile ("k1.wav")));

    // Entries are rewritten in place: the order holds, both paths of a moved sound change, and the
    // loop pack's entry at index 2 is untouched.
    const auto saved = savedSounds();
    ASSERT_EQ (saved.size(), 4);
    EXPECT_EQ (saved[1]["file"].toString(), renamed.getChildFile ("sub/k3.wav").getFullPathName());
    EXPECT_EQ (saved[1]["pack"].toString(), renamed.getFullPathName());
    EXPECT_EQ (saved[2]["pack"].toString(), loopPack.getFullPathName());
}

TEST_F (Favourites, BuildTheirPseudoPackInFavouritesOrder)
{
    const auto gone = vdtest::writePack (packs, "Gone", soundsManifest ({ { "g.wav", "song c" } }));
    // Six entries, of which four can be shown: the one from the deleted pack and the missing file
    // drop out. k2.wav is listed twice to show that a repeated entry isn't merged.
    writeFavouritesFile ({ element (kickPack.getChildFile ("k2.wav").getFullPathName(), kickPack.getFullPathName()),
                           element (loopPack.getChildFile ("l1.wav").getFullPathName(), loopPack.getFullPathName()),
                           element (gone.getChildFile ("g.wav").getFullPathName(), gone.getFullPathName()),
                           element (kickPack.getChildFile ("missing.wav").getFullPathName(), kickPack.getFullPathName()),
                           element (kickPack.getChildFile ("k1.wav").getFullPathName(), kickPack.getFullPathName()),
                           element (kickPack.getChildFile ("k2.wav").getFullPathName(), kickPack.getFullPathName()) });
    // Deleted after its element is written, so the file names a pack that no longer exists.
    gone.deleteRecursively();

    const auto pack = vd::readPack (vd::favouritesFolder());
    ASSERT_NE (pack, nullptr);
    EXPECT_TRUE (pack->isFavourites);
    EXPECT_EQ (pack->name, "Favourites");
    EXPECT_EQ (pack->id, "favourites");

    juce::StringArray files;

    for (const auto& sound : pack->sounds)
        files.add (sound.packName + "/" + sound.file.getFileName());

    EXPECT_EQ (files, juce::StringArray ({ "Kicks/k2.wav", "Loops/l1.wav", "Kicks/k1.wav", "Kicks/k2.wav" }));
    EXPECT_EQ (pack->sounds[1].packFolder, loopPack);
    // Sources come in order of first use and once each: k2.wav brings "song b", l1.wav brings
    // "song a", and the remaining two add nothing new.
    EXPECT_EQ (pack->tracks, juce::StringArray ({ "song b", "song a" }));
}
}

// The data folder is worked out once per process, so this runs the test program again in a
// child whose environment has no home folder and no data folder override.
TEST (FavouritesWithoutADataFolder, ReadNothingAndWriteNothing)
{
    // The same test body runs in both processes. Without the marker it is the parent, which starts
    // the child and judges its result; with the marker it is the child and goes on to the checks
    // below.
    if (std::getenv ("VENDARO_TEST_WITHOUT_DATA_FOLDER") == nullptr)
    {
        // Set before the start, so that the child inherits it. Without it the child would start a
        // child of its own, and so on.
        const vdtest::ScopedEnvironment marker ("VENDARO_TEST_WITHOUT_DATA_FOLDER", "1");
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                      "--gtest_filter=FavouritesWithoutADataFolder.*" }));
        // Read to the end before waiting: a child that fills the pipe would otherwise block on its
        // output and never finish.
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (30000));
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        // An exit code of 0 isn't enough, since a filter that matches no test also ends with 0.
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    // These have to come before the first call that needs the data folder, because its path then
    // stays fixed for the process.
    const vdtest::ScopedEnvironment noHome ("HOME", "");
    const vdtest::ScopedEnvironment noConfig ("XDG_CONFIG_HOME", nullptr);
    const vdtest::ScopedEnvironment noData ("VENDARO_DATA_DIR", nullptr);
    ASSERT_EQ (vd::dataFolder(), juce::File());
    ASSERT_EQ (vd::favouritesFile(), juce::File());
    EXPECT_EQ (vd::favouritesFolder(), juce::File());
    // The favourites folder is itself an empty File here, so a plain comparison would wrongly say
    // yes.
    EXPECT_FALSE (vd::isFavouritesFolder (juce::File()));

    const auto pack = vdtest::freshFolder ("favourites-without-data");
    // With nowhere to save, the mark is still kept in memory for as long as the process runs.
    vd::setFavourite (pack.getChildFile ("k.wav"), pack, true);
    EXPECT_TRUE (vd::isFavourite (pack.getChildFile ("k.wav")));
    EXPECT_EQ (vd::favouriteCount(), 1);
}
