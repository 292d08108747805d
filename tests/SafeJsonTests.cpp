/*
 * Feeds hand-built texts and files to the JSON reader and checks which it accepts, a refusal being
 * a void var. Several cases sit in pairs on the two sides of a bound, such as nesting, property
 * names or bytes, so that the accepted neighbour shows which rule refuses the other. Accepted
 * trees are compared with those of JUCE's own parser, and the heap is measured around the call to
 * see what a tree holds. The file cases write into a folder under the test root and delete it at
 * the end.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "packs/SafeJson.h"

#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

// Brackets are balanced, as in "[[]]" for 2, so a refusal can come from the depth alone.
juce::String nestedArrays (int depth)
{
    return repeated ("[", depth) + repeated ("]", depth);
}
}

TEST (SafeJson, AcceptsAndRefusesByNesting)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
    };

    // The literal is split before the "a" because a hex escape takes in each hex digit that
    // follows, and "a" is one. The bracket opened here counts as a level, so 31 nested arrays
    // after it make 32.
    const auto fourByteCharacter = juce::String::fromUTF8 ("[\"\xf0\x9f\x8e\xb9" "a\",");

    // Levels count arrays and objects together, but not brackets inside strings. In the escaped
    // backslash case the string ends at its second quote, so the 32 arrays after it lie inside the
    // outer one and make 33.
    const Case cases[] = {
        { "32 levels", nestedArrays (32), true },
        { "33 levels", nestedArrays (33), false },
        { "33 levels of objects and arrays", "{\"a\":" + nestedArrays (32) + "}", false },
        { "32 levels after a negative number", "[-1," + nestedArrays (31) + "]", true },
        { "33 levels after a negative number", "[-1," + nestedArrays (32) + "]", false },
        { "32 levels after a four-byte character", fourByteCharacter + nestedArrays (31) + "]", true },
        { "33 levels after a four-byte character", fourByteCharacter + nestedArrays (32) + "]", false },
        { "brackets in a string", "[\"" + repeated ("[{", 160) + "\"]", true },
        { "an escaped quote keeps the string open", "[\"\\\"" + repeated ("[", 100) + "\"]", true },
        { "an escaped backslash ends before the quote", "[\"a\\\\\"," + nestedArrays (32) + "]", false },
        { "deep nesting far beyond the limit", repeated ("[", 1000000), false },
        { "deep objects far beyond the limit", repeated ("{\"a\":", 1000000), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (! vd::parseJsonSafely (c.text).isVoid(), c.parses) << c.name;
}

TEST (SafeJson, RefusesWhatIsNotStrictJsonOfAnObjectOrArray)
{
    // These are std::string rather than juce::String so that malformed UTF-8 reaches the parser
    // byte for byte. The case with a NUL byte needs an explicit length, since a plain literal
    // would end there.
    const std::string cases[] = {
        "",
        "   ",
        "hello",
        "42",
        "\"text\"",
        "['single quotes']",
        "[-\"a\"]",
        "[1] trailing",
        "[1,]",
        "{\"\": 1}",
        "[1e999]",
        "[\"\xfc" "a\"]",
        "[\"\xc3\"]",
        "[\"\\ud800\"]",
        std::string ("[\"a\0b\"]", 8),
        "[\"a\\u0000b\"]",
        "{\"\\u0000name\": 1}",
    };

    for (const auto& text : cases)
        EXPECT_TRUE (vd::parseJsonSafely (text.data(), text.size()).isVoid()) << text;
}

TEST (SafeJson, DistinctPropertyNamesAreLimited)
{
    // Builds one array of single-property objects and goes through the same names again on each
    // repeat. The comma is left out before the first object, where r + i is 0.
    const auto objectsNamed = [] (int names, int repeats)
    {
        juce::MemoryOutputStream out;
        out << "[";

        for (int r = 0; r < repeats; ++r)
            for (int i = 0; i < names; ++i)
                out << (r + i > 0 ? "," : "") << "{\"name" << i << "\": " << i << "}";

        out << "]";
        return out.toUTF8();
    };

    // Three rounds of the largest allowed set of names still parse, so the limit counts distinct
    // names and not occurrences.
    EXPECT_TRUE (vd::parseJsonSafely (objectsNamed (vd::maxJsonPropertyNames, 3)).isArray());
    EXPECT_TRUE (vd::parseJsonSafely (objectsNamed (vd::maxJsonPropertyNames + 1, 1)).isVoid());
}

TEST (SafeJson, BuildsTheTreeJucesParserBuildsFromWellFormedText)
{
    const char* cases[] = {
        "{\"format\": \"vendaro-pack\", \"version\": 1, \"samples\": [{\"file\": \"a.wav\", \"bpm\": 122.5, \"bars\": 2}]}",
        "[1, -1, 0, 2147483647, -2147483647, 2147483648, -2147483649, 9007199254740993, 1.5, -0.25, 1e3, 2E-2]",
        "[true, false, null, {}, [], [[]], {\"a\": {\"b\": [null]}}]",
        "{\"escapes\": \"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\u4e2d\", \"raw\": \"\xc3\xa9\xe4\xb8\xad\"}",
        "{\"same\": 1, \"other\": 2, \"same\": 3}",
        " \t\r\n[ 1 , 2 ]\n",
    };

    for (const auto* text : cases)
    {
        // Both parsers get the same UTF-8 bytes. The void check comes before the comparison so
        // that a refusal is reported as such and not as a difference in text.
        const auto ours = vd::parseJsonSafely (text, std::strlen (text));
        const auto juces = juce::JSON::parse (juce::String::fromUTF8 (text));
        ASSERT_FALSE (ours.isVoid()) << text;
        EXPECT_EQ (juce::JSON::toString (ours, true), juce::JSON::toString (juces, true)) << text;
    }

    // Printed text can't tell an int from an int64, so the types are checked here. 2147483647 is
    // the largest int, one more needs 64 bits, and 18446744073709551615 is beyond int64 and
    // becomes a double.
    const auto numbers = vd::parseJsonSafely ("[2147483647, 2147483648, 1.0, 18446744073709551615]");
    EXPECT_TRUE (numbers[0].isInt());
    EXPECT_TRUE (numbers[1].isInt64());
    EXPECT_TRUE (numbers[2].isDouble());
    EXPECT_TRUE (numbers[3].isDouble());
}

TEST (SafeJson, NumbersFromOutsideClampToIntsRange)
{
    struct Case
    {
        juce::var value;
        int expected;
    };

    // The fallback passed below is -7, and of these values NaN alone yields it. Fractions are cut
    // off, numbers out of range stop at the nearest int limit, and a void var gives 0.
    const Case cases[] = {
        { 12, 12 },
        { 12.9, 12 },
        { -1e20, std::numeric_limits<int>::min() },
        { 1e20, std::numeric_limits<int>::max() },
        { std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max() },
        { std::numeric_limits<double>::quiet_NaN(), -7 },
        { (juce::int64) 1 << 40, std::numeric_limits<int>::max() },
        { -((juce::int64) 1 << 40), std::numeric_limits<int>::min() },
        { "31", 31 },
        { juce::var(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vd::intFromVar (c.value, -7), c.expected) << c.value.toString();
}

TEST (SafeJson, MemoryOfTheTreeStaysWithinItsBudget)
{
    constexpr int repeats = 400000;

    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
    };

    // What decides is the cost of a value against the text that pays for it: "1," brings two bytes
    // for each number and is refused, while "0.25," brings five and fits.
    const Case cases[] = {
        { "empty objects", "[" + repeated ("{},", repeats) + "{}]", false },
        { "empty arrays", "[" + repeated ("[],", repeats) + "[]]", false },
        { "single-digit numbers", "[" + repeated ("1,", repeats) + "1]", false },
        { "numbers", "[" + repeated ("0.25,", repeats) + "1]", true },
        { "distinct short strings", [&] { juce::MemoryOutputStream t; t << "["; for (int i = 0; i < repeats / 4; ++i) t << "\"" << i << "\","; t << "\"\"]"; return t.toUTF8(); }(), true },
        { "manifest entries", "{\"samples\": [" + repeated ("{\"file\": \"drum_loop/Night Drive - drum loop.wav\", \"category\": \"drum_loop\", \"bpm\": 122.5, \"bars\": 2},", repeats / 20) + "{}]}", true },
    };

    for (const auto& c : cases)
    {
        const auto bytes = c.text.getNumBytesAsUTF8();
        const auto before = vdtest::heapBytesInUse();
        const auto parsed = vd::parseJsonSafely (c.text);
        // Subtracted as signed numbers, because the heap may also shrink during the call and an
        // unsigned difference would wrap to a huge value. For a refused text this shows what the
        // failed parse leaves allocated.
        const auto held = (juce::int64) vdtest::heapBytesInUse() - (juce::int64) before;

        EXPECT_EQ (! parsed.isVoid(), c.parses) << c.name;
        EXPECT_LE (held, (juce::int64) vd::jsonMemoryBudget (bytes)) << c.name << ": " << held << " bytes for " << bytes;
    }
}

TEST (SafeJson, TextOfSixtyFourMebibytesIsTheLimit)
{
    // The three bytes of "[1]" complete the padding to exactly the limit, and the extra space
    // below goes one byte over without changing the content.
    const auto atLimit = juce::String::repeatedString (" ", (int) vd::maxJsonBytes - 3) + "[1]";
    ASSERT_EQ (atLimit.getNumBytesAsUTF8(), vd::maxJsonBytes);

    EXPECT_TRUE (vd::parseJsonSafely (atLimit).isArray());
    EXPECT_TRUE (vd::parseJsonSafely (" " + atLimit).isVoid());

    // The limit counts UTF-8 bytes, not characters.
    const auto wide = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), (int) vd::maxJsonBytes / 2 - 1);
    // With N as the limit, N / 2 - 1 characters of two bytes make N - 2 bytes, and the four ASCII
    // characters around them bring the text to N + 2.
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
    // Growing the file with truncate puts it one byte over the limit without writing that much
    // data.
    ASSERT_EQ (::truncate (oversized.getFullPathName().toRawUTF8(), (off_t) vd::maxJsonBytes + 1), 0);

    const auto fifo = folder.getChildFile ("fifo.json");
    // Opening a FIFO to read normally blocks until a writer appears, so a reader that didn't check
    // the file type first would hang here.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto deep = folder.getChildFile ("deep.json");
    deep.replaceWithText (nestedArrays (33));

    // The deep file is regular and small, so its refusal shows that the nesting rule holds for
    // files too.
    for (const auto& file : { oversized, fifo, deep, folder, folder.getChildFile ("missing.json"), juce::File() })
        EXPECT_TRUE (vd::readJsonFile (file).isVoid()) << file.getFullPathName();

    // mkfifo fails on a path that exists, so a folder left behind would break another run under
    // the same root.
    folder.deleteRecursively();
}
