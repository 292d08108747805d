/*
 * Checks the rules for a release on plain values, without network or settings file: comparing
 * versions, cleaning and parsing an answer, timing the next check and choosing what to offer and
 * download. Parsing applies the same cleaning that the tests also call directly, so an unusable
 * field turns into empty text while the others stay usable. Most tests are tables of input and
 * expected result, and a new edge case is one more row.
 */
#include <gtest/gtest.h>

#include "window/UpdateRelease.h"

namespace
{
using vd::updates::Release;

TEST (CompareVersions, ComparesEachPartAsANumberOfAnyLength)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    // Missing or empty parts count as 0, and a part is read up to its first character that isn't a
    // digit, so "2a" is 2 and "x" is 0. 4294967296 is 2^32, which would wrap to 0 in 32 bits; the
    // parts in the last row are too large even for a signed 64-bit integer.
    const Case cases[] = {
        { "1.2.1", "1.2.0", 1 },
        { "1.2", "1.2.0", 0 },
        { "1.10.0", "1.9.9", 1 },
        { "1.9.9", "1.10.0", -1 },
        { "", "0", 0 },
        { " 1.3.0 ", "1.3", 0 },
        { "1.02", "1.2", 0 },
        { "1.2a", "1.2", 0 },
        { "x.1", "0.1", 0 },
        { "1..2", "1.0.2", 0 },
        { "1.4294967296", "1.4294967295", 1 },
        { "4294967296.0", "1.2.0", 1 },
        { "1.2.0", "9999999999", -1 },
        { "1.99999999999999999999", "1.100000000000000000000", -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (vd::updates::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign, so each row also tests the opposite direction.
        EXPECT_EQ (vd::updates::compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (SanitiseRelease, KeepsOnlyDottedDigitVersions)
{
    // At least one dot is needed, and 20 characters is the limit: the version ending in 10 has
    // exactly 20, the one ending in 100 has 21 and is dropped whole, not shortened.
    const std::pair<const char*, const char*> cases[] = {
        { "  1.3.0 ", "1.3.0" },
        { "", "" },
        { "1.3.0-beta", "" },
        { "13", "" },
        { "1.2.3.4.5.6.7.8.9.10", "1.2.3.4.5.6.7.8.9.10" },
        { "1.2.3.4.5.6.7.8.9.100", "" },
        { "1.3.0\n", "1.3.0" },
        { "1,3", "" },
    };

    for (const auto& [given, expected] : cases)
        EXPECT_EQ (vd::updates::sanitiseRelease ({ given, {}, {}, {} }).version, juce::String (expected)) << given;
}

TEST (SanitiseRelease, KeepsOnlyHttpsLinksOfPlainUrlCharacters)
{
    // The fixed start is 18 characters long, so the result has exactly the given length; 500 is
    // the longest link kept.
    const auto longLink = [] (int length) { return "https://a.example/" + juce::String::repeatedString ("x", length - 18); };

    // Outer white space is trimmed and the scheme may be in capitals, but one unsuitable character
    // inside drops the whole link instead of being cut out.
    const std::pair<juce::String, bool> cases[] = {
        { "https://marrowick.com/vendaro/1.3.0?from=app&os=win#notes", true },
        { "HTTPS://MARROWICK.COM/Download_(64-bit)/%20x~y;z=1,2+3*!@[::1]", true },
        { " https://marrowick.com/page \t", true },
        { longLink (500), true },
        { longLink (501), false },
        { "http://marrowick.com/", false },
        { "ftp://marrowick.com/", false },
        { "https:/marrowick.com/", false },
        { "https://marrowick.com/a b", false },
        { "https://marrowick.com/$(touch /tmp/owned)", false },
        { "https://marrowick.com/${HOME}", false },
        { "https://marrowick.com/`id`", false },
        { "https://marrowick.com/a\\b", false },
        { "https://marrowick.com/\"x\"", false },
        { "https://marrowick.com/'x'", false },
        { "https://marrowick.com/<script>", false },
        { "https://marrowick.com/a\nb", false },
        { "https://marrowick.com/a\rb", false },
        { "https://marrowick.com/a\tb", false },
        { "https://marrowick.com/a" + juce::String::charToString (0x7f), false },
        { juce::String::fromUTF8 ("https://marrowick.com/caf\xc3\xa9"), false },
    };

    for (const auto& [link, kept] : cases)
    {
        // The same link goes into all three fields, as one rule covers them, and a bad link must
        // leave the version alone.
        const auto clean = vd::updates::sanitiseRelease ({ "1.3.0", link, link, link });
        const auto expected = kept ? link.trim() : juce::String();
        EXPECT_EQ (clean.page, expected) << link;
        EXPECT_EQ (clean.mac, expected) << link;
        EXPECT_EQ (clean.windows, expected) << link;
        EXPECT_EQ (clean.version, "1.3.0");
    }
}

TEST (ParseRelease, ReadsTheNamedObjectAndIgnoresEverythingElse)
{
    const auto full = vd::updates::parseRelease (
        R"({"other": 1, "vendaro": {"version": " 1.3.0", "page": "https://marrowick.com/v",
            "mac": "https://marrowick.com/v.pkg", "windows": "https://marrowick.com/v.exe", "extra": []}})",
        "vendaro");
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // argument at the commas inside the braces.
    EXPECT_TRUE ((full == Release { "1.3.0", "https://marrowick.com/v", "https://marrowick.com/v.pkg",
                                    "https://marrowick.com/v.exe" }));

    // Plain http and the $ cost this answer both its links, yet the version survives, so a release
    // can be known without any link.
    const auto partial = vd::updates::parseRelease (
        R"json({"vendaro": {"version": "1.4", "windows": "http://marrowick.com/v.exe", "page": "https://x.y/$(id)"}})json",
        "vendaro");
    EXPECT_TRUE ((partial == Release { "1.4", {}, {}, {} }));

    // The name must belong to an object at the top level: a string, an array, another name or an
    // enclosing array all give an empty release.
    const char* empties[] = {
        "",
        "not json",
        R"({"vendaro": "1.3.0"})",
        R"({"vendaro": ["1.3.0"]})",
        R"({"other": {"version": "1.3.0"}})",
        R"([{"vendaro": {"version": "1.3.0"}}])",
    };

    for (const auto* body : empties)
        EXPECT_TRUE ((vd::updates::parseRelease (body, "vendaro") == Release {})) << body;
}

TEST (IsCheckDue, IsDueAfterADayOrWhenTheStoredTimeIsUnusable)
{
    // A day has 86400000 ms, so a check at 13600000 is exactly a day old and due, while 13600001
    // is 1 ms short. A time in the future, zero, negative or not a number is due as well, so a
    // damaged setting can't block checks for good.
    constexpr juce::int64 now = 100'000'000;

    const std::pair<const char*, bool> cases[] = {
        { "13600001", false },
        { " 13600001 ", false },
        { "100000000", false },
        { "13600000", true },
        { "100000001", true },
        { "0", true },
        { "-5", true },
        { "12a", true },
        { "", true },
        { "1234567890123456", true },
        { "000000013600001", false },
    };

    for (const auto& [stored, due] : cases)
        EXPECT_EQ (vd::updates::isCheckDue (stored, now), due) << stored;
}

TEST (ReleaseOffer, OffersOnlyVersionsNewerThanTheProgramAndNotSkipped)
{
    // The rows below are chosen around this version, so they need another look when the program's
    // version changes.
    EXPECT_EQ (vd::updates::programVersion(), "1.2.0");

    EXPECT_TRUE ((Release { "1.3.0", {}, {}, {} }.isNewerThanSkipped ({})));
    // The skipped version is compared by number too: 10 is above 3, though "1.10" sorts before
    // "1.3.0" as text.
    EXPECT_TRUE ((Release { "1.10", {}, {}, {} }.isNewerThanSkipped ("1.3.0")));
    EXPECT_TRUE ((Release { "1.2.0.1", {}, {}, {} }.isNewerThanSkipped ({})));
    EXPECT_FALSE ((Release { "1.3.0", {}, {}, {} }.isNewerThanSkipped ("1.3.0")));
    EXPECT_FALSE ((Release { "1.2.0", {}, {}, {} }.isNewerThanSkipped ({})));
    EXPECT_FALSE ((Release { "1.2", {}, {}, {} }.isNewerThanSkipped ({})));
    EXPECT_FALSE ((Release { "1.1.9", {}, {}, {} }.isNewerThanSkipped ({})));
    EXPECT_FALSE ((Release {}.isNewerThanSkipped ({})));
}

TEST (ReleaseOffer, DownloadsTheWindowsLinkElseThePage)
{
    EXPECT_EQ ((Release { "1.3.0", "https://p", "https://m", "https://w" }.downloadLink()), "https://w");
    EXPECT_EQ ((Release { "1.3.0", "https://p", "https://m", {} }.downloadLink()), "https://p");
    // The Mac link is never used as a substitute: without a Windows link or a page the result is
    // empty.
    EXPECT_EQ ((Release { "1.3.0", {}, "https://m", {} }.downloadLink()), "");
}
}
