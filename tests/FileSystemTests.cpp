#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace
{
class FileSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File fileHolding (const char* name, const juce::String& text) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    const juce::File folder = vdtest::testRoot().getChildFile ("file-system");
};
}

TEST_F (FileSystem, ReadsARegularFileUpToItsLimit)
{
    const auto file = fileHolding ("ten.txt", "0123456789");

    const auto atLimit = vd::readRegularFile (file, 10);
    ASSERT_TRUE (atLimit.has_value());
    EXPECT_EQ (atLimit->toString(), "0123456789");

    EXPECT_FALSE (vd::readRegularFile (file, 9).has_value());
    EXPECT_EQ (vd::readTextFile (file, 10).value_or ("none"), "0123456789");
}

TEST_F (FileSystem, RefusesWhatIsNotARegularFile)
{
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto zeroLink = folder.getChildFile ("zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));

    const auto fileLink = folder.getChildFile ("link.txt");
    ASSERT_TRUE (fileHolding ("target.txt", "linked").createSymbolicLink (fileLink, true));

    // A FIFO without a writer would block a plain open; /dev/zero would never end.
    EXPECT_FALSE (vd::readRegularFile (fifo, 1000).has_value());
    EXPECT_FALSE (vd::readRegularFile (zeroLink, 1000).has_value());
    EXPECT_FALSE (vd::readRegularFile (folder, 1000).has_value());
    EXPECT_FALSE (vd::readRegularFile (folder.getChildFile ("missing"), 1000).has_value());
    EXPECT_FALSE (vd::readRegularFile (juce::File(), 1000).has_value());
    EXPECT_EQ (vd::readTextFile (fileLink, 1000).value_or ("none"), "linked");
}
