/*
 * Checks the settings functions against real files on disk: writing, reading back, noticing a
 * change from outside and setting an unusable file aside. The fixture clears the settings file and
 * its set-aside copy around each test, and its static helpers control the file's bytes, inode and
 * modification time. The tests call readSetting and writeSettings, then compare the results with
 * the raw file. In the test of outside changes the time stamp must be set before the next read,
 * because the stamp is part of what is tested.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "packs/Folders.h"
#include "packs/Settings.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace
{
class Settings : public ::testing::Test
{
protected:
    void SetUp() override { removeFiles(); }
    void TearDown() override { removeFiles(); }

    // Both paths are cleared, because a set-aside copy left by one test would let a later one pass
    // without any copy being made.
    static void removeFiles()
    {
        vd::settingsFile().deleteRecursively();
        vd::brokenSettingsFile().deleteRecursively();
    }

    // Rewrites the file in place, so that it keeps its inode.
    static void overwriteInPlace (const juce::File& file, const std::string& text)
    {
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << text;
    }

    // Replaces the file by a new one, so that it gets a new inode.
    static void replaceByNewFile (const juce::File& file, const std::string& text)
    {
        // The fresh file exists beside the old one until the rename, so the two cannot share an
        // inode. Staying in one folder also keeps the rename within one file system.
        const auto fresh = file.getSiblingFile ("fresh.xml");
        overwriteInPlace (fresh, text);
        ASSERT_EQ (std::rename (fresh.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
    }

    static void setModified (const juce::File& file, time_t seconds, long nanoseconds)
    {
        // The first entry is the access time, which UTIME_OMIT leaves alone. Only the modification
        // time is set, down to the nanosecond.
        const timespec times[2] = { { 0, UTIME_OMIT }, { seconds, nanoseconds } };
        ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    }

    static std::string settingsWith (const char* language)
    {
        return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VENDARO_SETTINGS language=\"")
               + language + "\"/>\r\n";
    }

    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }
};
}

TEST_F (Settings, FirstWriteCreatesTheFolderAndTheFile)
{
    // removeFiles leaves the folder in place, so it is deleted here to make the write start from
    // nothing.
    vd::dataFolder().deleteRecursively();
    EXPECT_EQ (vd::readSetting ("language", "default"), "default");

    vd::writeSettings ({ { "language", "es" }, { "packNoticeAccepted", "" } });

    const auto text = vd::settingsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.trimEnd().endsWith ("<VENDARO_SETTINGS language=\"es\" packNoticeAccepted=\"\"/>")) << text;
    EXPECT_EQ (vd::readSetting ("language", "default"), "es");
    // A stored empty value differs from a missing key: it reads as "" and not as the default.
    EXPECT_EQ (vd::readSetting ("packNoticeAccepted", "default"), "");
    EXPECT_EQ (vd::readSetting ("skippedVersion", "default"), "default");
}

TEST_F (Settings, AWriteKeepsTheOtherKeysInTheirPlaces)
{
    vd::writeSettings ({ { "language", "ja" }, { "packsFolder", "/a" }, { "autoUpdateCheck", "0" } });
    // "1digit" and "has space" cannot be XML attribute names. They must be dropped without losing
    // the valid keys of the same call.
    vd::writeSettings ({ { "packsFolder", "/b" }, { "1digit", "x" }, { "has space", "x" }, { "earlierPackFolders", "/a" } });

    const auto root = juce::parseXML (vd::settingsFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (attributeNames (*root), juce::StringArray ("language", "packsFolder", "autoUpdateCheck", "earlierPackFolders"));
    EXPECT_EQ (vd::readSetting ("language", {}), "ja");
    EXPECT_EQ (vd::readSetting ("packsFolder", {}), "/b");
    EXPECT_EQ (vd::readSetting ("autoUpdateCheck", {}), "0");
}

TEST_F (Settings, AChangeByAnotherProcessWithinTheSameSecondIsSeen)
{
    // Each row changes the file in one way only, keeping the whole second of its time.
    struct Case
    {
        const char* name;
        std::string next;
        bool newInode;
        long nanoseconds;
    };

    // Every row starts from "aa" at 100 ns. "bb" has the same length, so only the time differs;
    // "ccc" is one byte longer; "dd" keeps length and time but arrives by rename.
    const Case cases[] = {
        { "nanoseconds only", settingsWith ("bb"), false, 200 },
        { "size only", settingsWith ("ccc"), false, 100 },
        { "inode only", settingsWith ("dd"), true, 100 },
    };

    const auto file = vd::settingsFile();
    const time_t second = 1700000000;

    for (const auto& c : cases)
    {
        vd::dataFolder().createDirectory();
        overwriteInPlace (file, settingsWith ("aa"));
        setModified (file, second, 100);
        ASSERT_EQ (vd::readSetting ("language", {}), "aa") << c.name;

        if (c.newInode)
            replaceByNewFile (file, c.next);
        else
            overwriteInPlace (file, c.next);

        // The write has just moved the modification time, so it is put back into the same second
        // before reading.
        setModified (file, second, c.nanoseconds);
        EXPECT_EQ (vd::readSetting ("language", {}), juce::XmlDocument::parse (c.next)->getStringAttribute ("language")) << c.name;
        file.deleteFile();
    }
}

TEST_F (Settings, AnUnusableFileIsKeptAsideBeforeTheFirstWrite)
{
    struct Case
    {
        const char* name;
        std::string content;
    };

    // The last row passes its length, since its leading zero byte would otherwise end the string.
    const Case cases[] = {
        { "not XML", "packsFolder = /my/packs" },
        { "a cut-off declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?" },
        { "another root", "<OTHER packsFolder=\"/my/packs\"/>" },
        { "not UTF-8 XML at all", std::string ("\x00\xff\xfe", 3) },
    };

    for (const auto& c : cases)
    {
        removeFiles();
        overwriteInPlace (vd::settingsFile(), c.content);
        EXPECT_EQ (vd::readSetting ("packsFolder", "default"), "default") << c.name;

        vd::writeSettings ({ { "language", "zh" } });

        juce::MemoryBlock kept;
        ASSERT_TRUE (vd::brokenSettingsFile().loadFileAsData (kept)) << c.name;
        EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), c.content) << c.name;
        const auto root = juce::parseXML (vd::settingsFile());
        ASSERT_NE (root, nullptr) << c.name;
        // Nothing is carried over from the unusable file, not even the packsFolder of the row with
        // another root.
        EXPECT_EQ (attributeNames (*root), juce::StringArray ("language")) << c.name;
        EXPECT_EQ (vd::readSetting ("language", {}), "zh") << c.name;
    }
}

TEST_F (Settings, WhatIsNotARegularFileReadsAsEmptyAndIsMovedAside)
{
    vd::dataFolder().createDirectory();
    // Opening a FIFO for reading blocks while it has no writer, so a reader that did not check the
    // file type would hang here.
    ASSERT_EQ (::mkfifo (vd::settingsFile().getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (vd::readSetting ("language", "default"), "default");
    vd::writeSettings ({ { "language", "es" } });

    EXPECT_EQ (vd::readSetting ("language", {}), "es");
    struct stat info {};
    ASSERT_EQ (::stat (vd::brokenSettingsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}
