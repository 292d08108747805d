#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/Launcher.h"

#include <sys/stat.h>

namespace
{
/** Stubs first on PATH: xdg-open appends its argument count and first argument to a log, one
    line a call; dbus-send appends its argument count and its array argument to another log
    and exits with the code written in dbusAnswer (0: a file manager showed the items). */
class Launcher : public ::testing::Test
{
protected:
    juce::File root = vdtest::testRoot().getChildFile ("launcher");
    juce::File log = root.getChildFile ("calls.log");
    juce::File dbusLog = root.getChildFile ("dbus.log");
    juce::File dbusAnswer = root.getChildFile ("dbus-answer");
    juce::File marker = root.getChildFile ("ran");

    void SetUp() override
    {
        const auto bin = root.getChildFile ("bin");
        bin.createDirectory();
        writeStub (bin.getChildFile ("xdg-open"), "printf '%s|%s\\n' \"$#\" \"$1\" >> '" + log.getFullPathName() + "'\n");
        writeStub (bin.getChildFile ("dbus-send"),
                   "answer=$(cat '" + dbusAnswer.getFullPathName() + "')\n"
                   "for a; do case \"$a\" in array:*) items=\"$a\";; esac; done\n"
                   "printf '%s|%s\\n' \"$#\" \"$items\" >> '" + dbusLog.getFullPathName() + "'\n"
                   "exit \"$answer\"\n");
        dbusAnswer.replaceWithText ("1");
        setenv ("PATH", (bin.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    static void writeStub (const juce::File& stub, const juce::String& body)
    {
        stub.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
        ::chmod (stub.getFullPathName().toRawUTF8(), 0755);
    }

    void TearDown() override
    {
        setenv ("PATH", savedPath.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    /** The log's lines, one a call, once it holds the expected number of calls (or after 10 s). */
    juce::String callsWhenThereAre (int count) const { return callsWhenThereAre (count, log); }

    static juce::String callsWhenThereAre (int count, const juce::File& calls)
    {
        juce::StringArray lines;

        for (int waited = 0; waited < 10000; waited += 10)
        {
            lines = juce::StringArray::fromLines (calls.loadFileAsString().trimEnd());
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

TEST_F (Launcher, AsksTheFileManagerToSelectTheItemAndOpensItsFolderWhenNoneAnswers)
{
    const auto folder = root.getChildFile (juce::String (juce::CharPointer_UTF8 ("packs $(")) + markerCommand()
                                           + juce::String (juce::CharPointer_UTF8 (") `x`, caf\xc3\xa9 100%")));
    const auto file = folder.getChildFile ("kick,1.zip");
    ASSERT_TRUE (file.create());

    EXPECT_FALSE (vd::showInFileManager (folder.getChildFile ("missing.zip")));
    EXPECT_FALSE (vd::showInFileManager (root.getChildFile ("missing folder")));

    // A file manager answers: it gets each item's URI as the one array argument, nothing is opened.
    dbusAnswer.replaceWithText ("0");
    ASSERT_TRUE (vd::showInFileManager (file));
    ASSERT_TRUE (vd::showInFileManager (folder));

    const auto shown = juce::StringArray::fromLines (callsWhenThereAre (2, dbusLog));
    ASSERT_EQ (shown.size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        const auto uri = shown[i].fromFirstOccurrenceOf ("|array:string:", false, false);
        EXPECT_TRUE (shown[i].startsWith ("9|array:string:file:///")) << shown[i];
        EXPECT_FALSE (uri.containsAnyOf (", `$()")) << uri;
        EXPECT_EQ (juce::URL::removeEscapeChars (uri.fromFirstOccurrenceOf ("file://", false, false)),
                   (i == 0 ? file : folder).getFullPathName());
    }

    // None answers: the file's folder, or the folder itself, opens, its path one argument.
    dbusAnswer.replaceWithText ("1");
    ASSERT_TRUE (vd::showInFileManager (file));
    ASSERT_TRUE (vd::showInFileManager (folder));

    EXPECT_EQ (callsWhenThereAre (2), "1|" + folder.getFullPathName() + "\n1|" + folder.getFullPathName());
    EXPECT_EQ (juce::StringArray::fromLines (callsWhenThereAre (4, dbusLog)).size(), 4);
    EXPECT_FALSE (marker.exists());
}
}
