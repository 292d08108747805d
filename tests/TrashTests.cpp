/*
 * Tests moving a pack folder to the Trash with real files, checking the moved folder, its info
 * file and the permissions. Each test gets its own root holding a pack with one file, and
 * XDG_DATA_HOME points into that root, so the home Trash is root's share/Trash. moveToTrash is
 * tested through that variable, while moveToTrashOnMount is handed the top folder directly and so
 * needs no second mount.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "TestHelpers.h"
#include "packs/PackFileOperations.h"
#include "platform/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class Trash : public ::testing::Test
{
protected:
    // Named after the running test, so tests do not meet each other's files. It must stay declared
    // before pack, which is built from it.
    juce::File root = vdtest::testRoot().getChildFile (
        juce::String ("trash-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The spaces and the percent sign are there to test the escaping in the info file: they become
    // %20 and %25.
    juce::File pack = root.getChildFile ("packs/Big 100% Drums");
    juce::String uid { (int) ::getuid() };

    void SetUp() override
    {
        // Creating the file also creates the folders above it, and so the pack itself.
        pack.getChildFile ("kick.wav").create();
        useDataHome (root.getChildFile ("share").getFullPathName());
    }

    void TearDown() override
    {
        useDataHome (savedDataHome);
        root.deleteRecursively();
    }

    void useDataHome (const juce::String& folder) { setenv ("XDG_DATA_HOME", folder.toRawUTF8(), 1); }

    static juce::StringArray infoLines (const juce::File& infoFile)
    {
        juce::StringArray lines;
        lines.addLines (infoFile.loadFileAsString());
        // Blank lines are dropped, so the expected count of three does not depend on a line break
        // at the end.
        lines.removeEmptyStrings();
        return lines;
    }

    static void expectValidDeletionDate (const juce::String& line)
    {
        EXPECT_TRUE (line.startsWith ("DeletionDate=")) << line;
        const auto date = line.fromFirstOccurrenceOf ("=", false, false);
        // The length is checked first, so the positions that follow exist. Only the form is
        // tested, not the ranges: a month of 13 would pass.
        EXPECT_TRUE (date.length() == 19 && date[4] == '-' && date[7] == '-' && date[10] == 'T'
                     && date[13] == ':' && date[16] == ':' && date.removeCharacters ("-T:").containsOnly ("0123456789"))
            << line;
    }

    static int modeOf (const juce::File& folder)
    {
        struct stat info;
        // The mask keeps the permission bits and drops the file type. No mode equals -1, so a
        // folder that is missing fails the comparison with 0700.
        return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

private:
    // Read while the fixture is constructed, before SetUp changes the variable.
    juce::String savedDataHome { std::getenv ("XDG_DATA_HOME") };
};

TEST_F (Trash, APackLandsInTheHomeTrashWithItsInfoAndCanBeRestored)
{
    ASSERT_TRUE (vd::moveToTrash (pack).wasOk());
    EXPECT_FALSE (pack.exists());

    const auto trash = root.getChildFile ("share/Trash");
    const auto trashed = trash.getChildFile ("files/Big 100% Drums");
    const auto infoFile = trash.getChildFile ("info/Big 100% Drums.trashinfo");
    ASSERT_TRUE (trashed.getChildFile ("kick.wav").existsAsFile());
    EXPECT_EQ (modeOf (trash), 0700);
    EXPECT_EQ (modeOf (trash.getChildFile ("files")), 0700);
    EXPECT_EQ (modeOf (trash.getChildFile ("info")), 0700);

    const auto lines = infoLines (infoFile);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    // The slashes between folders stay as they are; only the characters within the names are
    // escaped.
    EXPECT_EQ (lines[1], "Path=" + pack.getParentDirectory().getFullPathName() + "/Big%20100%25%20Drums");
    expectValidDeletionDate (lines[2]);

    // What a file manager does to restore it.
    const auto restoredPath = juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("=", false, false));
    // The path must be unescaped first, or the pack would come back under a name containing "%20".
    ASSERT_TRUE (trashed.moveFileTo (juce::File (restoredPath)));
    infoFile.deleteFile();
    EXPECT_TRUE (pack.getChildFile ("kick.wav").existsAsFile());
}

TEST_F (Trash, ASecondPackOfTheSameNameGetsItsOwnEntry)
{
    ASSERT_TRUE (vd::moveToTrash (pack).wasOk());
    // This makes a new pack at the path the first one left. Its different file shows below which
    // entry holds which pack.
    pack.getChildFile ("snare.wav").create();
    ASSERT_TRUE (vd::moveToTrash (pack).wasOk());

    const auto trash = root.getChildFile ("share/Trash");
    EXPECT_TRUE (trash.getChildFile ("files/Big 100% Drums/kick.wav").existsAsFile());
    // The number is added to the folder and to its info file alike, since the shared name is what
    // ties the two together.
    EXPECT_TRUE (trash.getChildFile ("files/Big 100% Drums 2/snare.wav").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Big 100% Drums 2.trashinfo").existsAsFile());
}

TEST_F (Trash, OnAnotherMountThePackGoesToThatMountsOwnTrash)
{
    const auto top = root;
    ASSERT_TRUE (vd::moveToTrashOnMount (pack, top));

    const auto trash = top.getChildFile (".Trash-" + uid);
    EXPECT_EQ (modeOf (trash), 0700);
    EXPECT_TRUE (trash.getChildFile ("files/Big 100% Drums/kick.wav").existsAsFile());

    const auto lines = infoLines (trash.getChildFile ("info/Big 100% Drums.trashinfo"));
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[1], "Path=packs/Big%20100%25%20Drums"); // relative to the top of the mount
    expectValidDeletionDate (lines[2]);
}

TEST_F (Trash, AMountTrashThatIsALinkIsNotUsed)
{
    const auto elsewhere = root.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The link stands at the place where the mount's Trash would be, and elsewhere is its target.
    // The empty target below proves that nothing was written through the link.
    ASSERT_TRUE (elsewhere.createSymbolicLink (root.getChildFile (".Trash-" + uid), true));

    EXPECT_FALSE (vd::moveToTrashOnMount (pack, root));
    EXPECT_TRUE (pack.isDirectory());
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (Trash, WhenNoTrashTakesThePackItStaysAndTheFailureIsReported)
{
    const auto brokenHome = root.getChildFile ("broken");
    brokenHome.createDirectory();
    // A plain file in place of the Trash folder means that no files or info folder can be made
    // below it.
    brokenHome.getChildFile ("Trash").replaceWithText ("not a folder");
    useDataHome (brokenHome.getFullPathName());
    EXPECT_EQ (vd::moveToTrash (pack).getErrorMessage(), vd::tr ("Couldn't move the pack to the Trash."));
    EXPECT_TRUE (pack.getChildFile ("kick.wav").existsAsFile());

    // The info file is written first, and taken back when the move fails: a folder
    // cannot move into a Trash that lies inside itself.
    const auto innerTrash = pack.getChildFile ("share/Trash");
    useDataHome (pack.getChildFile ("share").getFullPathName());
    EXPECT_FALSE (vd::moveToTrash (pack).wasOk());
    EXPECT_TRUE (pack.getChildFile ("kick.wav").existsAsFile());
    // The folder shows that the attempt got as far as setting up the Trash, so the count of 0
    // below is not just the result of stopping earlier.
    EXPECT_TRUE (innerTrash.getChildFile ("info").isDirectory());
    EXPECT_EQ (innerTrash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (Trash, AMissingPackIsAlreadyGone)
{
    // The pack is not there afterwards either way, so this counts as success and not as an error
    // to report.
    EXPECT_TRUE (vd::moveToTrash (root.getChildFile ("no such pack")).wasOk());
}
}
