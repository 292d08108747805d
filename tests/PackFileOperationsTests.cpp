/*
 * Exercises exporting a pack's sounds, to a folder or a .zip file, and renaming a pack, against
 * real files in a scratch folder. A base fixture builds a small pack and an export folder and
 * removes them afterwards; the zip and rename fixtures build on it. Export tests make list items,
 * run the export, then read the result back from disk. Expected errors go through the same
 * translation call as the program's texts. Links, FIFOs, file size limits and case-sensitive names
 * tie the tests to a POSIX system.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "TestHelpers.h"
#include "packs/Pack.h"
#include "packs/PackFileOperations.h"
#include "platform/FileSystem.h"
#include "processor/AudioFileOpening.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gathers the names in list order, so that one comparison covers their count, order and letter
// case.
juce::StringArray namesOf (const vd::ExportList& list)
{
    juce::StringArray names;

    for (const auto& item : list)
        names.add (item.name);

    return names;
}

// The two arrays run in parallel: the name at an index of given must come out as the one at that
// index of expected.
struct UniqueCase
{
    juce::StringArray given;
    juce::StringArray expected;
};

TEST (MakeNamesUnique, NumbersLaterNamesThatDifferOnlyInCase)
{
    // Numbering starts at 2 and skips names already in the list: with "kick 2.wav" present, the
    // second "kick.wav" becomes "kick 3.wav". Names that differ in case share one count, yet keep
    // their own spelling, hence "A 3.WAV". The folder is part of the name, so "hat.wav" and
    // "loops/hat.wav" do not clash.
    const UniqueCase cases[] = {
        { { "Kick.wav", "kick.wav", "kick.wav" }, { "Kick.wav", "kick 2.wav", "kick 3.wav" } },
        { { "snare", "snare" }, { "snare", "snare 2" } },
        { { ".hidden", ".hidden" }, { ".hidden", ".hidden 2" } },
        { { "loops/a.b/kick", "loops/a.b/kick" }, { "loops/a.b/kick", "loops/a 2.b/kick" } },
        { { "kick.wav", "kick 2.wav", "kick.wav" }, { "kick.wav", "kick 2.wav", "kick 3.wav" } },
        { { "kick 2.wav", "kick.wav", "kick.wav" }, { "kick 2.wav", "kick.wav", "kick 3.wav" } },
        { { "a.wav", "a.wav", "A.WAV", "a.wav" }, { "a.wav", "a 2.wav", "A 3.WAV", "a 4.wav" } },
        { { "hat.wav", "loops/hat.wav" }, { "hat.wav", "loops/hat.wav" } },
    };

    for (const auto& testCase : cases)
    {
        vd::ExportList list;

        for (const auto& name : testCase.given)
            list.push_back ({ "/x/" + name, name, juce::File ("/x") });

        vd::makeNamesUnique (list);
        EXPECT_EQ (namesOf (list), testCase.expected) << testCase.given.joinIntoString (", ");
        // The source path must stay as it was: it tells where to read the sound, while the name
        // tells where it goes in the export.
        EXPECT_EQ (list.front().file, "/x/" + testCase.given[0]);
    }
}

// Gives a test its own folder, named after the running test, so the members can be set up only
// while a test runs. The suite is not part of that name, so test names should differ across the
// derived fixtures too. The pack and export folders derive from root and must be declared after
// it.
class PackFiles : public ::testing::Test
{
protected:
    juce::File root = vdtest::testRoot().getChildFile (
        juce::String ("packfiles-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    juce::File pack = root.getChildFile ("packs/Drums");
    juce::File exports = root.getChildFile ("exports");

    void SetUp() override
    {
        exports.createDirectory();
        write ("kick.wav", "kick data");
        write ("loops/beat.wav", "beat data");
    }

    void TearDown() override { root.deleteRecursively(); }

    // Makes missing parent folders first, which is also how the pack folder itself comes into
    // being. Empty content gives an empty file that a test can then stretch to a wanted size.
    juce::File write (const juce::String& name, const juce::String& content)
    {
        const auto file = pack.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    // Without a second argument the source path follows from the name. Giving it apart lets a test
    // pair a bad name with a source that exists, so a refusal can't be put down to a missing file.
    vd::ExportItem item (const juce::String& name, juce::String file = {}) const
    {
        return { pack.getChildFile (file.isEmpty() ? name : file).getFullPathName(), name, pack };
    }

    // Takes the text through vd::tr, so that a comparison holds in whatever language is active. A
    // placeholder without a value turns into nothing, which leaves "Couldn't copy fifo.wav to "
    // when the second one is left out.
    static juce::String message (const juce::String& english, const juce::String& first = {}, const juce::String& second = {})
    {
        return vd::tr (english).replace ("%1", first).replace ("%2", second);
    }
};

TEST (ExportList, NamesSoundsByTheirPathInsideTheirOwnPack)
{
    vd::Pack pack;
    pack.folder = juce::File ("/packs/Drums");

    // Nothing has to exist at these paths: the names follow from the sound's path and its pack
    // folder.
    const auto sound = [] (const char* file, const char* packFolder)
    {
        vd::Sound s;
        s.file = juce::File (file);
        s.packFolder = juce::File (packFolder);
        return s;
    };

    // The last sound lies in another pack, as in the Favourites pseudo-pack.
    pack.sounds = { sound ("/packs/Drums/one_shots/kick.wav", "/packs/Drums"),
                    sound ("/packs/Drums/One_Shots/KICK.wav", "/packs/Drums"),
                    sound ("/packs/Beats/loops/top.wav", "/packs/Beats") };

    const auto list = vd::exportList (pack);
    // Stops the test on a wrong size, as the indexing below would otherwise read past the end of
    // the list.
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (namesOf (list), juce::StringArray ({ "one_shots/kick.wav", "One_Shots/KICK 2.wav", "loops/top.wav" }));
    EXPECT_EQ (list[0].file, "/packs/Drums/one_shots/kick.wav");
    EXPECT_EQ (list[0].packFolder, pack.folder);
    EXPECT_EQ (list[2].packFolder, juce::File ("/packs/Beats"));
}

TEST_F (PackFiles, CopyMakesAFreshFolderKeepingPathsInsideThePack)
{
    // Both a folder and a plain file count as taken, so "Drums" and "Drums 2" are passed over and
    // the copy lands in "Drums 3".
    exports.getChildFile ("Drums").createDirectory();
    exports.getChildFile ("Drums 2").replaceWithText ("a file, not a folder");
    // Two dots inside a name are not a step up to the parent folder, so this sound must be copied
    // like the others.
    write ("kick..wav", "double dot");

    juce::String folder;
    const auto result = vd::copySoundsToFolder ({ item ("kick.wav"), item ("loops/beat.wav"), item ("kick..wav") },
                                                "Drums", exports, folder);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    const auto target = exports.getChildFile ("Drums 3");
    EXPECT_EQ (folder, target.getFullPathName());
    EXPECT_EQ (target.getChildFile ("kick.wav").loadFileAsString(), "kick data");
    EXPECT_EQ (target.getChildFile ("loops/beat.wav").loadFileAsString(), "beat data");
    EXPECT_EQ (target.getChildFile ("kick..wav").loadFileAsString(), "double dot");
}

TEST_F (PackFiles, CopyOfAnEmptyListMakesAnEmptyFolder)
{
    juce::String folder;
    // Nothing of "@@@" is usable as a folder name, so the fallback "Pack" takes its place.
    ASSERT_TRUE (vd::copySoundsToFolder ({}, "@@@", exports, folder).wasOk());

    EXPECT_EQ (folder, exports.getChildFile ("Pack").getFullPathName());
    EXPECT_TRUE (juce::File (folder).isDirectory());
    EXPECT_EQ (juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PackFiles, CopyFollowsLinksOnlyWhileTheyStayInsideThePack)
{
    const auto outside = root.getChildFile ("secret.txt");
    outside.replaceWithText ("not part of the pack");
    // JUCE calls this on the target and passes the link to create. The first link leads out of the
    // pack to a file beside it, the second to a sound within it.
    ASSERT_TRUE (outside.createSymbolicLink (pack.getChildFile ("leak.wav"), true));
    ASSERT_TRUE (pack.getChildFile ("kick.wav").createSymbolicLink (pack.getChildFile ("alias.wav"), true));

    juce::String folder;
    ASSERT_TRUE (vd::copySoundsToFolder ({ item ("alias.wav") }, "Drums", exports, folder).wasOk());
    const auto copied = juce::File (folder).getChildFile ("alias.wav");
    // The copy has to be a plain file with the sound's bytes; a copied link would still depend on
    // the pack.
    EXPECT_FALSE (copied.isSymbolicLink());
    EXPECT_EQ (copied.loadFileAsString(), "kick data");

    const auto refused = vd::copySoundsToFolder ({ item ("leak.wav") }, "Drums", exports, folder);
    EXPECT_EQ (refused.getErrorMessage(), message ("A sound's path leaves the pack: %1", "leak.wav"));
}

TEST_F (PackFiles, CopyStopsAtTheFirstBadSound)
{
    juce::String folder;
    // The source of the second item is the existing kick.wav, so it is the name "../kick.wav" that
    // gets refused.
    const auto climbing = vd::copySoundsToFolder ({ item ("kick.wav"), item ("../kick.wav", "kick.wav") },
                                                  "Drums", exports, folder);
    EXPECT_EQ (climbing.getErrorMessage(), message ("A sound's path leaves the pack: %1", "../kick.wav"));
    // Sounds copied before the bad one stay on disk. The "Drums" folder therefore remains, and the
    // next call goes to "Drums 2", as its message below shows.
    EXPECT_TRUE (exports.getChildFile ("Drums/kick.wav").existsAsFile());

    const auto missing = vd::copySoundsToFolder ({ item ("gone.wav") }, "Drums", exports, folder);
    EXPECT_EQ (missing.getErrorMessage(),
               message ("Couldn't copy %1 to %2", "gone.wav", exports.getChildFile ("Drums 2").getFullPathName()));

    // A FIFO would keep the copy waiting for a writer; a sound past the size limit is not one.
    ASSERT_EQ (::mkfifo (pack.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // Truncating upwards sets the size without writing data, here one byte past the limit.
    ASSERT_EQ (::truncate (write ("huge.wav", {}).getFullPathName().toRawUTF8(), (off_t) vd::maxSoundFileBytes + 1), 0);

    // The target folder's number changes from call to call, so just the start of the message is
    // compared, up to where the folder's path would stand.
    for (const auto* name : { "fifo.wav", "huge.wav" })
        EXPECT_TRUE (vd::copySoundsToFolder ({ item (name) }, "Drums", exports, folder).getErrorMessage().startsWith (message ("Couldn't copy %1 to %2", name)))
            << name;
}

// The checks for leftovers look for partial under exactly this name. If the code under test used
// another temporary name, they would pass without proving anything, so the two must change
// together.
class ZipSounds : public PackFiles
{
protected:
    juce::File archive = exports.getChildFile ("Drums.zip");
    juce::File partial = exports.getChildFile (".Drums.zip.part");

    // Besides passing on the result, checks the returned path at every call: the full archive path
    // on success, empty on failure. That holds because the archive's name already ends in .zip and
    // is used as typed.
    juce::Result zip (const vd::ExportList& list, const juce::String& name = "Drums")
    {
        juce::String path;
        const auto result = vd::zipSounds (list, name, archive, path);
        EXPECT_EQ (path, result.wasOk() ? archive.getFullPathName() : juce::String());
        return result;
    }

    juce::String failedWrite() const { return message ("Couldn't write %1", archive.getFullPathName()); }

    // The stream belongs to the caller, hence the unique_ptr. The marker text keeps an entry that
    // can't be opened apart from one that is empty.
    static juce::String entryText (juce::ZipFile& zipFile, int index)
    {
        std::unique_ptr<juce::InputStream> stream (zipFile.createStreamForEntry (index));
        return stream != nullptr ? stream->readEntireStreamAsString() : juce::String ("<unreadable>");
    }
};

TEST_F (ZipSounds, ArchiveReadsBackWithNamesContentsAndTimes)
{
    // JUCE counts months from 0, so 2 is March. The odd second is deliberate: 41 is stored as 20
    // steps of two seconds and reads back as 40. The other sound's year, 1975, lies before the
    // format's first year, 1980, and is raised to it.
    const juce::Time written (2021, 2, 4, 10, 15, 41);
    ASSERT_TRUE (pack.getChildFile ("kick.wav").setLastModificationTime (written));
    ASSERT_TRUE (pack.getChildFile ("loops/beat.wav").setLastModificationTime (juce::Time (1975, 0, 1, 12, 0)));

    ASSERT_TRUE (zip ({ item ("kick.wav"), item ("loops/beat.wav") }).wasOk());
    EXPECT_FALSE (partial.exists());

    juce::ZipFile zipFile (archive);
    // Has to hold before the entries are fetched, since the pointers below are used without a null
    // check.
    ASSERT_EQ (zipFile.getNumEntries(), 2);
    const auto* kick = zipFile.getEntry (0);
    const auto* beat = zipFile.getEntry (1);
    EXPECT_EQ (kick->filename, "Drums/kick.wav");
    EXPECT_EQ (beat->filename, "Drums/loops/beat.wav");
    EXPECT_EQ (entryText (zipFile, 0), "kick data");
    EXPECT_EQ (entryText (zipFile, 1), "beat data");
    EXPECT_EQ (kick->fileTime, juce::Time (2021, 2, 4, 10, 15, 40)); // the format keeps even seconds
    EXPECT_EQ (beat->fileTime, juce::Time (1980, 0, 1, 0, 0));       // its earliest time
    EXPECT_FALSE (kick->isSymbolicLink);

    // Stored, not deflated: the sound's bytes stand in the archive as they are.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (archive.loadFileAsData (bytes));
    // Built with an explicit length, because an archive holds zero bytes and a C string would end
    // at the first of them.
    const std::string raw (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_NE (raw.find ("kick data"), std::string::npos);
}

TEST_F (ZipSounds, AnEmptyListWritesAnArchiveWithoutEntries)
{
    ASSERT_TRUE (zip ({}).wasOk());
    EXPECT_EQ (juce::ZipFile (archive).getNumEntries(), 0);
    // An archive without entries is just the end record of the zip format, which takes 22 bytes
    // when it carries no comment.
    EXPECT_EQ (archive.getSize(), 22);
}

TEST_F (ZipSounds, NamesThatCouldLeaveTheRootAreRefusedBeforeWriting)
{
    // Covers steps up and single dots at the start, middle and end, a backslash as separator, an
    // absolute path, and empty parts, including an empty name and a trailing slash.
    for (const auto* name : { "../kick.wav", "loops/../../kick.wav", "..\\kick.wav", "./kick.wav", "loops/.",
                              "/kick.wav", "", "loops//beat.wav", "loops/" })
    {
        // A good sound goes first, so an export that checked names while writing would already
        // have begun the archive. The absence checks after the loop show that all names are looked
        // at beforehand, unlike in the folder copy.
        const auto result = zip ({ item ("kick.wav"), item (name, "kick.wav") });
        EXPECT_EQ (result.getErrorMessage(), message ("A sound's path leaves the pack: %1", name)) << name;
    }

    EXPECT_FALSE (archive.exists());
    EXPECT_FALSE (partial.exists());
}

TEST_F (ZipSounds, DotsInsideANameAreKept)
{
    write ("Wait... what.wav", "dots");
    write ("loops/kick..wav", "double dot");

    // A part of a path is refused when it is exactly "." or "..", not for containing dots:
    // "...wav" is an ordinary name.
    ASSERT_TRUE (zip ({ item ("Wait... what.wav"), item ("loops/kick..wav"), item ("...wav", "kick.wav") }).wasOk());
    juce::ZipFile zipFile (archive);
    ASSERT_EQ (zipFile.getNumEntries(), 3);
    EXPECT_EQ (zipFile.getEntry (0)->filename, "Drums/Wait... what.wav");
    EXPECT_EQ (entryText (zipFile, 0), "dots");
    EXPECT_EQ (zipFile.getEntry (1)->filename, "Drums/loops/kick..wav");
    EXPECT_EQ (zipFile.getEntry (2)->filename, "Drums/...wav");
}

TEST_F (ZipSounds, ZipIsAppendedAndNoFileTheUserWasNotAskedAboutIsReplaced)
{
    const auto other = exports.getChildFile ("Beats Vol.zip");
    const auto taken = exports.getChildFile ("Beats Vol. 2.zip");
    other.replaceWithText ("another archive");

    struct Case { const char* typed; const char* written; };
    // The order of the rows matters, as each archive stays for the rows after it. The third finds
    // both "Beats Vol. 2.zip" and "Beats Vol. 2 2.zip" taken when case is ignored, and so gets 3.
    // An ending of .zip counts in either case, while .txt is kept and .zip added behind it.
    const Case cases[] = {
        { "Beats Vol. 2", "Beats Vol. 2.zip" },     // not "Beats Vol.zip"
        { "Beats Vol. 2", "Beats Vol. 2 2.zip" },   // the first one is there now: never replaced unasked
        { "beats vol. 2", "beats vol. 2 3.zip" },   // nor one whose name differs only in case
        { "Beats Vol. 2.zip", "Beats Vol. 2.zip" }, // typed in full: the chooser asked before replacing it
        { "Mix.ZIP", "Mix.ZIP" },
        { "notes.txt", "notes.txt.zip" },
    };

    for (const auto& [typed, written] : cases)
    {
        juce::String path;
        // Calls the function directly, since the fixture's zip() expects the path of its own
        // archive.
        ASSERT_TRUE (vd::zipSounds ({ item ("kick.wav") }, "Drums", exports.getChildFile (typed), path).wasOk()) << typed;
        EXPECT_EQ (path, exports.getChildFile (written).getFullPathName()) << typed;
        EXPECT_EQ (juce::ZipFile (juce::File (path)).getNumEntries(), 1) << typed;
    }

    EXPECT_EQ (other.loadFileAsString(), "another archive");
    EXPECT_TRUE (taken.existsAsFile());
}

TEST_F (ZipSounds, APackNameWithoutUsableCharactersGetsAFallbackRoot)
{
    for (const auto* name : { "@@@", "..", "  " })
    {
        // The passes share one archive path: its name ends in .zip, so each pass replaces the
        // archive of the one before.
        ASSERT_TRUE (zip ({ item ("kick.wav") }, name).wasOk()) << name;
        EXPECT_EQ (juce::ZipFile (archive).getEntry (0)->filename, "Pack/kick.wav") << name;
    }
}

TEST_F (ZipSounds, LinksAreStoredAsTheFilesTheyReachInsideThePack)
{
    const auto outside = root.getChildFile ("secret.txt");
    outside.replaceWithText ("not part of the pack");
    ASSERT_TRUE (outside.createSymbolicLink (pack.getChildFile ("leak.wav"), true));
    ASSERT_TRUE (pack.getChildFile ("loops/beat.wav").createSymbolicLink (pack.getChildFile ("alias.wav"), true));

    // The entry takes the link's name but the bytes of the file it reaches.
    ASSERT_TRUE (zip ({ item ("alias.wav") }).wasOk());
    juce::ZipFile zipFile (archive);
    EXPECT_FALSE (zipFile.getEntry (0)->isSymbolicLink);
    EXPECT_EQ (entryText (zipFile, 0), "beat data");

    EXPECT_EQ (zip ({ item ("leak.wav") }).getErrorMessage(), message ("A sound's path leaves the pack: %1", "leak.wav"));
}

TEST_F (ZipSounds, AFailedWriteKeepsTheEarlierArchive)
{
    archive.replaceWithText ("earlier archive");

    // A source that can't be read is reported as a failure to write the archive, with the same
    // text as a full disk.
    EXPECT_EQ (zip ({ item ("gone.wav") }).getErrorMessage(), failedWrite());

    // A disk that fills up half-way through: writes beyond 64 KiB fail.
    write ("big.wav", juce::String::repeatedString ("0123456789abcdef", 16384));
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the code can handle.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Lowers the soft limit and leaves the hard one alone, so the process may raise it again
    // afterwards.
    limited.rlim_cur = 65536;
    ::setrlimit (RLIMIT_FSIZE, &limited);

    // The limit applies to the whole process, so the result is kept and checked after the old
    // limit and handler are back. An ASSERT in between could return early and leave later tests
    // with the limit.
    const auto result = zip ({ item ("kick.wav"), item ("big.wav") });

    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result.getErrorMessage(), failedWrite());
    EXPECT_EQ (archive.loadFileAsString(), "earlier archive");
    EXPECT_FALSE (partial.exists());
}

TEST_F (ZipSounds, AnArchiveOver4GiBIsRefusedBeforeWriting)
{
    // Four sounds of the largest size a sound may have, and one more byte.
    for (const auto* name : { "huge1.wav", "huge2.wav", "huge3.wav", "huge4.wav" })
    {
        // The files are grown by truncation, so the test needs no gigabytes of written data.
        ASSERT_EQ (::truncate (write (name, {}).getFullPathName().toRawUTF8(), (off_t) vd::maxSoundFileBytes), 0);
        // Makes sure the size was really reached; with smaller files the total could fall below
        // the limit and the refusal would go untested.
        ASSERT_EQ (pack.getChildFile (name).getSize(), vd::maxSoundFileBytes);
    }

    EXPECT_EQ (zip ({ item ("huge1.wav"), item ("huge2.wav"), item ("huge3.wav"), item ("huge4.wav"), item ("kick.wav") }).getErrorMessage(),
               message ("These sounds are too large for one .zip file (4 GB or 65,535 sounds at most). "
                        "Please export them to a folder."));
    EXPECT_FALSE (archive.exists());
    EXPECT_FALSE (partial.exists());
}

TEST (PackFolderName, KeepsTheTypedNameButForWhatCannotStandInAFolderName)
{
    // Slashes and backslashes become "-", a tab becomes a space, and spaces at both ends go, as do
    // leading dots. Two limits apply to length: 200 letters are cut to 128 characters, while 100
    // characters of three bytes are cut to 85, since 85 * 3 = 255 and one more would make 258.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Beats #1, Vol: 2", "Beats #1, Vol: 2" },
        { "Lo-fi @ home; take 3", "Lo-fi @ home; take 3" },
        { "~lofi", "~lofi" },
        { "  AC/DC\\Live  ", "AC-DC-Live" },
        { "Tab\there\n", "Tab here" },
        { ".hidden", "hidden" },
        { " . . x", "x" },
        { "Wait... what", "Wait... what" },
        { ".", "" },
        { "..", "" },
        { "   ", "" },
        { juce::String::repeatedString ("a", 200), juce::String::repeatedString ("a", 128) },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe6\x97\xa5"), 100),
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe6\x97\xa5"), 85) }, // 255 bytes
    };

    const juce::File packs ("/packs");

    for (const auto& [typed, folderName] : cases)
    {
        EXPECT_EQ (vd::packFolderName (typed), folderName) << typed;

        // An empty result means that no usable name is left, so there is no folder to check. The
        // "~lofi" row matters here: JUCE's getChildFile takes a leading "~" as an absolute path on
        // POSIX systems, so the path is built with childOf.
        if (folderName.isNotEmpty())
            EXPECT_EQ (vd::childOf (packs, folderName).getParentDirectory(), packs) << "one folder of the packs folder: " << typed;
    }
}

// Adds a manifest to the pack of the base fixture. Its fields besides the name are there to show
// that a rename leaves them as they were.
class RenamePack : public PackFiles
{
protected:
    void SetUp() override
    {
        PackFiles::SetUp();
        write ("manifest.json", R"({"format": "vendaro-pack", "name": "Drums", "id": "p1", "samples": [{"file": "kick.wav"}]})");
    }

    // The pack member keeps the old path after a successful rename; from then on the folder handed
    // back is the one to use.
    juce::Result rename (const juce::String& name, juce::File& folder) { return vd::renamePack (pack, name, folder); }
};

TEST_F (RenamePack, RefusesNamesThatAreEmptyOrTaken)
{
    pack.getSiblingFile ("Bass").createDirectory();

    // Names are cleaned before they are compared, so " Bass " and " .Bass" both meet the existing
    // "Bass", and the message shows the cleaned name. An empty expected text stands for success.
    const std::pair<const char*, juce::String> cases[] = {
        { "   ", message ("Please type a name.") },
        { " . ", message ("Please type a name.") },
        { "..", message ("Please type a name.") },
        { " Bass ", message ("There is already a pack called %1.", "Bass") },
        { " .Bass", message ("There is already a pack called %1.", "Bass") },
        { "drums", {} }, // letter case counts on this file system
    };

    for (const auto& [name, expected] : cases)
    {
        juce::File folder;
        const auto result = rename (name, folder);
        EXPECT_EQ (result.getErrorMessage(), expected) << name;

        if (result.wasOk())
        {
            juce::File back;
            // Puts the pack back under its first name, as the check after the loop looks for the
            // manifest there.
            ASSERT_TRUE (vd::renamePack (folder, "Drums", back).wasOk());
        }
    }

    EXPECT_TRUE (pack.getChildFile ("manifest.json").existsAsFile());
}

TEST_F (RenamePack, SameNameTouchesNothing)
{
    const auto before = pack.getChildFile ("manifest.json").getLastModificationTime();
    juce::File folder;

    // Once its spaces are trimmed the name equals the current one. That must succeed instead of
    // reporting the pack's own folder as taken, and the manifest must not be written again.
    ASSERT_TRUE (rename (" Drums ", folder).wasOk());
    EXPECT_EQ (folder, pack);
    EXPECT_EQ (pack.getChildFile ("manifest.json").getLastModificationTime(), before);
}

TEST_F (RenamePack, MovesTheFolderAndRewritesOnlyTheManifestName)
{
    juce::File folder;
    ASSERT_TRUE (rename ("Night Drums", folder).wasOk());

    EXPECT_EQ (folder, pack.getSiblingFile ("Night Drums"));
    EXPECT_FALSE (pack.exists());
    EXPECT_EQ (folder.getChildFile ("kick.wav").loadFileAsString(), "kick data");

    const auto manifest = juce::JSON::parse (folder.getChildFile ("manifest.json"));
    EXPECT_EQ (manifest["name"].toString(), "Night Drums");
    EXPECT_EQ (manifest["format"].toString(), "vendaro-pack");
    EXPECT_EQ (manifest["id"].toString(), "p1");
    EXPECT_EQ (manifest["samples"][0]["file"].toString(), "kick.wav");
    // Counts the files directly in the folder, kick.wav and manifest.json; the sound inside loops
    // is not among them.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2); // no temporary file left
}

TEST_F (RenamePack, AMissingManifestDoesNotStopTheRename)
{
    pack.getChildFile ("manifest.json").deleteFile();
    juce::File folder;

    ASSERT_TRUE (rename ("Bass", folder).wasOk());
    EXPECT_TRUE (folder.getChildFile ("kick.wav").existsAsFile());
    // The rename does not create a manifest where there was none.
    EXPECT_FALSE (folder.getChildFile ("manifest.json").exists());
}

TEST_F (RenamePack, AManifestLinkedFromOutsideIsNotRewritten)
{
    const auto outside = root.getChildFile ("other.json");
    outside.replaceWithText (R"({"name": "elsewhere"})");
    // The plain manifest goes first, so that the link can take its name.
    pack.getChildFile ("manifest.json").deleteFile();
    ASSERT_TRUE (outside.createSymbolicLink (pack.getChildFile ("manifest.json"), true));
    juce::File folder;

    ASSERT_TRUE (rename ("Bass", folder).wasOk());
    // The two checks cover both ways of rewriting: replacing the file would turn the link into a
    // plain file, and writing through the link would change the file outside the pack.
    EXPECT_TRUE (folder.getChildFile ("manifest.json").isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), R"({"name": "elsewhere"})");
}
}
