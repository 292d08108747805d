/*
 * Tests the reading of files that may be anything on disk, and the decoding of bytes that may not
 * be UTF-8. The reads must give nothing, without blocking, for whatever isn't a regular file
 * within the size limit. The decoder must give text for any bytes.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace
{
class FileSystem : public ::testing::Test
{
protected:
    // Clears first as well, since a run that was cut short leaves its files behind.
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

    // One byte over the limit gives nothing at all, not the first nine bytes.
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
    // Links are followed: what counts is the target, so this one reads while the link to /dev/zero
    // doesn't.
    EXPECT_EQ (vd::readTextFile (fileLink, 1000).value_or ("none"), "linked");
}

TEST (Utf8Text, EachBadByteBecomesOneReplacementAndTheRestIsKept)
{
    // U+FFFD, the replacement character, as UTF-8.
    const juce::String bad (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    // Replacements are counted per byte, not per broken sequence: the two bytes of the overlong
    // slash give two, the three of the surrogate give three. Literals are split after some escapes
    // because "\x80b" would be read as one longer hex number. The NUL case needs its explicit
    // length of 3, or the string would end after "a".
    const struct { const char* name; std::string bytes; juce::String text; } cases[] = {
        { "plain UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5") },
        { "a byte-order mark", "\xef\xbb\xbf" "ab", "ab" },
        { "a stray continuation", "a\x80" "b", "a" + bad + "b" },
        { "a Windows-1252 letter", "caf\xe9.wav", "caf" + bad + ".wav" },
        { "a lone lead byte as JUCE misreads it", "\xfc" "a\"", bad + "a\"" },
        { "an overlong slash", "\xc0\xaf", bad + bad },
        { "a surrogate", "\xed\xa0\x80", bad + bad + bad },
        { "past U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad },
        { "cut short at the end", "ab\xe2\x82", "ab" + bad + bad },
        { "a NUL", std::string ("a\0b", 3), "a" + bad + "b" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vd::textFromUtf8 (reinterpret_cast<const juce::uint8*> (c.bytes.data()), c.bytes.size()), c.text) << c.name;
}
