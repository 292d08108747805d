#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "packs/SafeJson.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

juce::String nestedArrays (int depth)
{
    return repeated ("[", depth) + repeated ("]", depth);
}
}

TEST (SafeJson, AcceptsAndRefusesByNestingOutsideStrings)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
    };

    const Case cases[] = {
        { "32 levels", nestedArrays (32), true },
        { "33 levels", nestedArrays (33), false },
        { "33 levels of objects and arrays", "{\"a\":" + nestedArrays (32) + "}", false },
        { "brackets in a double-quoted string", "[\"" + repeated ("[{", 160) + "\"]", true },
        { "brackets in a single-quoted string", "['" + repeated ("[{", 160) + "']", true },
        { "an escaped quote keeps the string open", "[\"\\\"" + repeated ("[", 100) + "\"]", true },
        { "an escaped backslash ends before the quote", "[\"a\\\\\"," + nestedArrays (32) + "]", false },
        { "the same string at 32 levels", "[\"a\\\\\"," + nestedArrays (31) + "]", true },
        { "a double quote inside single quotes", "['\"'," + repeated ("[", 100000), false },
        { "a single quote inside double quotes", "[\"'\"," + repeated ("[", 100000), false },
        { "unbalanced closing brackets", "]]]][1]", false },
        { "not JSON", "hello", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (! vd::parseJsonSafely (c.text).isVoid(), c.parses) << c.name;
}

TEST (SafeJson, TextOfSixtyFourMebibytesIsTheLimit)
{
    const auto atLimit = juce::String::repeatedString (" ", (int) vd::maxJsonBytes - 3) + "[1]";
    ASSERT_EQ (atLimit.getNumBytesAsUTF8(), vd::maxJsonBytes);

    EXPECT_TRUE (vd::parseJsonSafely (atLimit).isArray());
    EXPECT_TRUE (vd::parseJsonSafely (" " + atLimit).isVoid());

    // The limit counts UTF-8 bytes, not characters.
    const auto wide = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), (int) vd::maxJsonBytes / 2 - 1);
    EXPECT_TRUE (vd::parseJsonSafely ("[\"" + wide + "\"]").isVoid());
}

TEST (SafeJson, ReadsOnlyRegularFilesWithinTheLimit)
{
    const auto folder = vdtest::testRoot().getChildFile ("safe-json");
    folder.createDirectory();

    const auto good = folder.getChildFile ("good.json");
    good.replaceWithText ("{\"format\": \"vendaro-pack\", \"samples\": [1, 2]}");
    EXPECT_EQ (vd::readJsonFile (good)["format"].toString(), "vendaro-pack");

    const auto oversized = folder.getChildFile ("oversized.json");
    oversized.replaceWithText ("[1]");
    ASSERT_EQ (::truncate (oversized.getFullPathName().toRawUTF8(), (off_t) vd::maxJsonBytes + 1), 0);

    const auto fifo = folder.getChildFile ("fifo.json");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto deep = folder.getChildFile ("deep.json");
    deep.replaceWithText (nestedArrays (33));

    for (const auto& file : { oversized, fifo, deep, folder, folder.getChildFile ("missing.json"), juce::File() })
        EXPECT_TRUE (vd::readJsonFile (file).isVoid()) << file.getFullPathName();

    folder.deleteRecursively();
}
