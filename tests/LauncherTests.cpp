#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/Launcher.h"

#include <sys/stat.h>

namespace
{
/** A stub xdg-open first on PATH that appends its argument count and first argument to
    a log, one line a call. */
class Launcher : public ::testing::Test
{
protected:
    juce::File root = vdtest::testRoot().getChildFile ("launcher");
    juce::File log = root.getChildFile ("calls.log");
    juce::File marker = root.getChildFile ("ran");

    void SetUp() override
    {
        const auto bin = root.getChildFile ("bin");
        bin.createDirectory();
        const auto stub = bin.getChildFile ("xdg-open");
        stub.replaceWithText ("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log.getFullPathName() + "'\n",
                             false, false, "\n");
        ::chmod (stub.getFullPathName().toRawUTF8(), 0755);
        setenv ("PATH", (bin.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("PATH", savedPath.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    /** The log's lines, one a call, once it holds the expected number of calls (or after 10 s). */
    juce::String callsWhenThereAre (int count) const
    {
        juce::StringArray lines;

        for (int waited = 0; waited < 10000; waited += 10)
        {
            lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
            lines.removeEmptyStrings();

            if (lines.size() >= count)
                break;

            juce::Thread::sleep (10);
        }

        return lines.joinIntoString ("\n");
    }

    juce::String markerCommand() const { return "touch${IFS}" + marker.getFullPathName(); }

private:
    juce::String savedPath { std::getenv ("PATH") };
};

TEST_F (Launcher, HandsTheLinkOverVerbatimAsItsOneArgument)
{
    const auto link = "https://marrowick.com/a b?x=$(" + markerCommand() + ")&y=`" + markerCommand()
                      + "`&q='\"\\;" + markerCommand();

    ASSERT_TRUE (vd::openLink (link));

    EXPECT_EQ (callsWhenThereAre (1), "1|" + link);
    EXPECT_FALSE (marker.exists());
}

TEST_F (Launcher, RefusesAnythingButAnHttpsLink)
{
    for (const auto* link : { "", "http://marrowick.com/", "--help", "file:///etc/passwd", "/tmp" })
        EXPECT_FALSE (vd::openLink (link)) << link;

    ASSERT_TRUE (vd::openLink ("HTTPS://marrowick.com/"));
    EXPECT_EQ (callsWhenThereAre (1), "1|HTTPS://marrowick.com/");
}

TEST_F (Launcher, ShowsAFolderOrTheFolderOfAFileAndNothingForAMissingTarget)
{
    const auto folder = root.getChildFile ("packs $(" + markerCommand() + ") `x`");
    const auto file = folder.getChildFile ("engine.log");
    ASSERT_TRUE (file.create());

    EXPECT_FALSE (vd::showInFileManager (folder.getChildFile ("missing.log")));
    EXPECT_FALSE (vd::showInFileManager (root.getChildFile ("missing folder")));
    ASSERT_TRUE (vd::showInFileManager (folder));
    EXPECT_EQ (callsWhenThereAre (1), "1|" + folder.getFullPathName());
    ASSERT_TRUE (vd::showInFileManager (file));

    EXPECT_EQ (callsWhenThereAre (2), "1|" + folder.getFullPathName() + "\n1|" + folder.getFullPathName());
    EXPECT_FALSE (marker.exists());
}
}
