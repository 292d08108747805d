/*
 * Follows an update check from the shared background fetch, through reading the answer and
 * following redirects, to the stored settings and the decision to offer a release. The checker
 * tests replace the network with a fetcher that waits at a gate; the test opens it, waits for the
 * checker's thread to end and then flushes the pending handover by hand instead of running a
 * message loop. The redirect tests use real sockets against a scripted server on the loopback
 * address. The settings file is shared state, so the fixtures that use it delete it before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "ScriptedPeer.h"
#include "packs/Settings.h"
#include "window/UpdateResult.h"

#include <atomic>

namespace
{
using vd::updates::Checker;
using vd::updates::FetchResult;
using vd::updates::Release;

// The Windows link contains a $ and is therefore dropped when the answer is read, which is why
// release130, the expected result, has only a version and a page.
constexpr const char* answer130 =
    R"json({"vendaro": {"version": "1.3.0", "page": "https://marrowick.com/1.3.0", "windows": "https://marrowick.com/$(id)"}})json";

const Release release130 { "1.3.0", "https://marrowick.com/1.3.0", {}, {} };

struct Result
{
    bool ok;
    Release release;
};

/** Settings start empty; every check asks a fake endpoint that holds its answer back
    until the test opens the gate. */
class UpdateChecker : public ::testing::Test
{
protected:
    // Read by the fetcher on the checker's thread, so a test may change it only while no check is
    // running: before addCallback or after deliver().
    FetchResult answer { 200, answer130 };
    // Atomic because the checker's thread counts up while the test's thread reads.
    std::atomic<int> fetches { 0 };
    // Manual reset: once signalled the gate stays open, so later checks in the same test pass
    // without another signal.
    juce::WaitableEvent gate { true };

    void SetUp() override
    {
        vd::settingsFile().deleteFile();
        vd::updates::setFetcher ([this] (juce::Thread& thread) -> FetchResult {
            ++fetches;

            // Waits in steps of 10 ms so that a checker being destroyed is noticed soon. The fetch
            // then ends with an empty result instead of holding up the thread.
            while (! gate.wait (10))
                if (thread.threadShouldExit())
                    return {};

            return answer;
        });
    }

    void TearDown() override
    {
        // The gate opens first so that a fetch still waiting can end; then the fetcher, which
        // captures this fixture, is taken out before the fixture is destroyed.
        gate.signal();
        vd::updates::setFetcher (nullptr);
        vd::settingsFile().deleteFile();
    }

    /** Lets the running check finish and hands its result over, as the message loop would. */
    static void deliver (Checker& checker)
    {
        // Order matters: the handover is pending only once the thread has done its work. Flushing
        // it here runs the callbacks on the test's own thread, before this returns. A failed
        // assertion leaves only this helper, not the calling test.
        ASSERT_TRUE (checker.waitForThreadToExit (5000));
        checker.handleUpdateNowIfNeeded();
    }

    // Keeps a reference to the vector, which must therefore live until the callback has run or
    // been dropped.
    static Checker::Callback recordInto (std::vector<Result>& results)
    {
        return [&results] (bool ok, const Release& release) { results.push_back ({ ok, release }); };
    }

    // The fallback text tells a key that was never written from one stored as empty text.
    static juce::String setting (const char* key) { return vd::readSetting (key, "<missing>"); }
};

TEST_F (UpdateChecker, UsersShareOneCheckerAndOneRunningFetch)
{
    auto first = vd::updates::sharedChecker();
    auto second = vd::updates::sharedChecker();
    ASSERT_EQ (first, second);

    std::vector<Result> firstResults, secondResults;
    // Both callbacks are added while the gate is shut, so the second joins the fetch that the
    // first one started and one answer serves both.
    first->addCallback (recordInto (firstResults));
    second->addCallback (recordInto (secondResults));
    gate.signal();
    deliver (*first);

    EXPECT_EQ (fetches.load(), 1);
    ASSERT_EQ (firstResults.size(), 1u);
    ASSERT_EQ (secondResults.size(), 1u);
    EXPECT_TRUE (firstResults[0].ok && secondResults[0].ok);
    EXPECT_TRUE (firstResults[0].release == release130);
    EXPECT_TRUE (secondResults[0].release == release130);

    // A callback added after the handover starts a check of its own.
    answer.body = R"({"vendaro": {"version": "1.4.0"}})";
    // The gate is still open, so this check runs straight through. The first list stays at one
    // entry, as a callback is dropped once it has been called.
    second->addCallback (recordInto (secondResults));
    deliver (*second);

    EXPECT_EQ (fetches.load(), 2);
    EXPECT_EQ (firstResults.size(), 1u);
    ASSERT_EQ (secondResults.size(), 2u);
    EXPECT_EQ (secondResults[1].release.version, "1.4.0");

    // Expiry shows that sharedChecker() keeps no owning pointer: the checker lives as long as its
    // users hold it, and a later call makes a new one.
    std::weak_ptr<Checker> watched = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (watched.expired());
    EXPECT_NE (vd::updates::sharedChecker(), nullptr);
}

TEST_F (UpdateChecker, DestroyingTheCheckerStopsARunningFetchWithoutCallingBack)
{
    auto checker = vd::updates::sharedChecker();
    bool called = false;
    checker->addCallback ([&called] (bool, const Release&) { called = true; });

    // Waits until the fetcher has been entered, so that the checker is destroyed during a fetch
    // and not before its thread got going. The gate stays shut, so the fetcher leaves through
    // threadShouldExit().
    while (fetches.load() == 0)
        juce::Thread::sleep (1);

    checker.reset();
    EXPECT_FALSE (called);
}

TEST_F (UpdateChecker, AnswersOtherThanAFilledOkAreNoAnswer)
{
    // The 404 and 301 carry a body that would parse, so the status alone rules them out; the last
    // has the right status but nothing in it.
    const FetchResult failures[] = { { 0, {} }, { 404, answer130 }, { 301, answer130 }, { 200, {} } };

    for (const auto& failure : failures)
    {
        answer = failure;
        // The previous round's checker went with its only pointer, so each round starts with a new
        // one. Callers still get exactly one call, with ok false and an empty release.
        auto checker = vd::updates::sharedChecker();
        std::vector<Result> results;
        checker->addCallback (recordInto (results));
        gate.signal();
        deliver (*checker);

        ASSERT_EQ (results.size(), 1u) << failure.status;
        EXPECT_FALSE (results[0].ok) << failure.status;
        EXPECT_TRUE (results[0].release == Release {}) << failure.status;
    }
}

TEST_F (UpdateChecker, AnAnswerIsStoredEvenWhenItsComponentIsGone)
{
    auto checker = vd::updates::sharedChecker();
    auto closed = std::make_unique<juce::Component>();
    juce::Component open;
    std::vector<Result> shownOnClosed, shownOnOpen;

    // The inner callback also receives the component; resultCallback() turns it into the plain
    // callback that the checker takes.
    const auto showInto = [] (std::vector<Result>& shown) {
        return [&shown] (juce::Component&, bool ok, const Release& release) { shown.push_back ({ ok, release }); };
    };

    checker->addCallback (vd::updates::resultCallback (*closed, showInto (shownOnClosed)));
    // Deleted after registering but before the gate opens, so the answer arrives for a component
    // that no longer exists and its callback must be left out.
    closed.reset();
    checker->addCallback (vd::updates::resultCallback (open, showInto (shownOnOpen)));

    // Two clock readings bracket the handover, since the exact time that gets stored can't be
    // known beforehand.
    const auto before = juce::Time::currentTimeMillis();
    gate.signal();
    deliver (*checker);
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_TRUE (shownOnClosed.empty());
    ASSERT_EQ (shownOnOpen.size(), 1u);
    EXPECT_TRUE (shownOnOpen[0].ok && shownOnOpen[0].release == release130);

    EXPECT_EQ (setting ("latestVersion"), "1.3.0");
    EXPECT_EQ (setting ("latestPage"), "https://marrowick.com/1.3.0");
    // Links that are absent or were dropped are written as empty text, not left out, so values
    // from an earlier answer can't linger.
    EXPECT_EQ (setting ("latestMac"), "");
    EXPECT_EQ (setting ("latestWindows"), "");
    const auto stored = setting ("lastUpdateCheck").getLargeIntValue();
    EXPECT_TRUE (stored >= before && stored <= after) << stored;
}

TEST_F (UpdateChecker, NoAnswerWritesNoSettingsButAnUnreadableAnswerDoes)
{
    juce::Component component;
    auto checker = vd::updates::sharedChecker();

    // The body is valid, but with status 503 nothing is written, not even the time, so a failed
    // check doesn't count as the last one.
    answer = { 503, answer130 };
    checker->addCallback (vd::updates::resultCallback (component, [] (juce::Component&, bool, const Release&) {}));
    gate.signal();
    deliver (*checker);
    EXPECT_EQ (setting ("lastUpdateCheck"), "<missing>");
    EXPECT_EQ (setting ("latestVersion"), "<missing>");

    // Plants an older answer with time 1, so that the next check visibly replaces it. A page of
    // HTML with status 200 counts as an answer: the time moves on, and version and page become
    // empty.
    vd::updates::storeAnswer (release130, 1);
    answer = { 200, "<html>maintenance</html>" };
    checker->addCallback (vd::updates::resultCallback (component, [] (juce::Component&, bool, const Release&) {}));
    deliver (*checker);
    EXPECT_NE (setting ("lastUpdateCheck"), "1");
    EXPECT_EQ (setting ("latestVersion"), "");
    EXPECT_EQ (setting ("latestPage"), "");
}

TEST (ReadAnswer, ReadsAtMostTheLimitAndStopsWhenAsked)
{
    const auto never = [] { return false; };
    const auto later = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    const auto read = [] (const juce::MemoryBlock& data, double deadline, const std::function<bool()>& stop) {
        // The stream reads the block in place without copying, so the block has to outlive it, as
        // it does here.
        juce::MemoryInputStream stream (data, false);
        return vd::updates::readAnswer (stream, vd::updates::maxAnswerBytes, deadline, stop);
    };

    // The last letter takes two bytes in UTF-8, so the text is exactly maxAnswerBytes long and
    // just fits. The limit counts bytes, not characters, and the letter must come through whole.
    const auto text = juce::String::repeatedString ("x", vd::updates::maxAnswerBytes - 2)
                      + juce::String::fromUTF8 ("\xc3\xa9");
    const juce::MemoryBlock utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    EXPECT_EQ (read (utf8, later, never).value_or ("<none>"), text);

    // One byte over the limit gives no value at all rather than a shortened text.
    const auto tooLong = juce::String::repeatedString ("x", vd::updates::maxAnswerBytes + 1);
    const juce::MemoryBlock oversized (tooLong.toRawUTF8(), tooLong.getNumBytesAsUTF8());
    EXPECT_FALSE (read (oversized, later, never).has_value());

    const juce::MemoryBlock small ("{}", 2);
    // A stop request, or a deadline 1 ms in the past, gives no value although both bytes are at
    // hand; the last line reads the same data to show that nothing else was in the way.
    EXPECT_FALSE (read (small, later, [] { return true; }).has_value());
    EXPECT_FALSE (read (small, juce::Time::getMillisecondCounterHiRes() - 1.0, never).has_value());
    EXPECT_EQ (read (small, later, never).value_or ("<none>"), "{}");
}

// Each header passed in must end with its own line break, since Content-Length follows directly.
// The length is in bytes, as HTTP counts it, so text beyond ASCII is measured correctly.
std::string httpAnswer (const juce::String& statusLine, const juce::String& headers, const juce::String& body = {})
{
    return ("HTTP/1.1 " + statusLine + "\r\nServer: loopback\r\n" + headers + "Content-Length: " + juce::String (body.getNumBytesAsUTF8())
            + "\r\nConnection: close\r\n\r\n" + body).toStdString();
}

/** A server whose /hop/n redirects to /hop/n-1 (every other hop by a full URL, the others by
    a path) and /hop/0 to /answer; /to/<target> redirects to the target, PORT standing for the
    server's port; /answer is the release, /big an answer past the limit. Each answer carries
    a header before Location, as servers do. */
class Redirects : public ::testing::Test
{
protected:
    // Guards paths, which the server's handler fills and askedFor() copies out. Both are declared
    // before the server and so are destroyed after it, while its handler may still need them.
    juce::CriticalSection lock;
    juce::StringArray paths;

    vdtest::ScriptedPeer server { [this] (juce::StreamingSocket& socket, vdtest::ScriptedPeer& peer) {
        const auto path = peer.receivedPath();
        {
            // The path is noted before the answer is sent, so it is in the list by the time
            // fetch() returns. The inner scope frees the lock before the socket is used.
            const juce::ScopedLock sl (lock);
            paths.add (path);
        }
        vdtest::ScriptedPeer::sendText (socket, answerFor (path));
    } };

    // Never started: it only fills the thread parameter of fetchFollowingRedirects(), and as
    // nobody asks it to exit, it doesn't cut a fetch short.
    struct Idle : juce::Thread
    {
        Idle() : juce::Thread ("idle") {}
        void run() override {}
    } thread;

    std::string answerFor (const juce::String& path) const
    {
        if (path == "/answer")
            return httpAnswer ("200 OK", "Content-Type: application/json\r\n", answer130);

        if (path == "/big")
            return httpAnswer ("200 OK", {}, juce::String::repeatedString ("x", vd::updates::maxAnswerBytes + 1));

        if (path.startsWith ("/hop/"))
        {
            // Even hops answer 302 with a full URL and odd ones 301 with a path: /hop/3 points to
            // /hop/2 by path, /hop/0 to /answer by URL.
            const auto hop = path.getTrailingIntValue();
            const auto next = hop == 0 ? juce::String ("/answer") : "/hop/" + juce::String (hop - 1);
            return httpAnswer (hop % 2 == 0 ? "302 Found" : "301 Moved Permanently",
                               "Location: " + (hop % 2 == 0 ? url (next) : next) + "\r\n");
        }

        // Cuts off the four characters of "/to/" and sends the rest as it is: "/to//big" leads to
        // "/big", "/to/answer" to "answer" without a slash, and "/to/" gives an empty Location.
        if (path.startsWith ("/to/"))
            return httpAnswer ("307 Temporary Redirect", "Location: " + path.substring (4).replace ("PORT", juce::String (server.port())) + "\r\n");

        return httpAnswer ("404 Not Found", {});
    }

    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (server.port()) + path; }

    FetchResult fetch (const juce::String& path) { return vd::updates::fetchFollowingRedirects (juce::URL (url (path)), thread); }

    juce::StringArray askedFor()
    {
        const juce::ScopedLock sl (lock);
        return paths;
    }
};

TEST_F (Redirects, UpToFiveAreFollowedOnTheSameScheme)
{
    // Hops 4 to 0 make five redirects and six requests, the most that still reaches the answer.
    const auto followed = fetch ("/hop/4");
    EXPECT_EQ (followed.status, 200);
    EXPECT_EQ (followed.body, answer130);
    EXPECT_EQ (askedFor().joinIntoString (" "), "/hop/4 /hop/3 /hop/2 /hop/1 /hop/0 /answer");
}

TEST_F (Redirects, TheSixthOrOneToAnotherSchemeOrWithoutATargetIsTheAnswer)
{
    const struct
    {
        const char* path;
        int status;
    } cases[] = {
        { "/hop/5", 302 },
        { "/to/https://127.0.0.1:PORT/answer", 307 },
        { "/to/ftp://127.0.0.1:PORT/answer", 307 },
        { "/to/answer", 307 },
        { "/to/", 307 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto result = fetch (c.path);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.body, "");
    }

    // The list covers all the cases together, so none of them got as far as the answer.
    EXPECT_FALSE (askedFor().contains ("/answer"));
}

TEST_F (Redirects, TheLimitHoldsForTheAnswerAtTheEnd)
{
    // The server says 200, but a body one byte too long turns the result into status 0, which the
    // checker treats as no answer. The paths show that the redirect itself was followed.
    const auto result = fetch ("/to//big");
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (askedFor().joinIntoString (" "), "/to//big /big");
}

// For rules that depend only on stored settings; each test starts and ends without a settings
// file.
class UpdateSettings : public ::testing::Test
{
protected:
    void SetUp() override { vd::settingsFile().deleteFile(); }
    void TearDown() override { vd::settingsFile().deleteFile(); }
};

TEST_F (UpdateSettings, AnAutomaticCheckSkipsTheDismissedVersionAndAManualOneOffersIt)
{
    vd::writeSettings ({ { "skippedVersion", "1.3.0" } });

    // The arguments are whether the check succeeded, the release, and whether the user asked for
    // it. A manual check overrides the skipped version, but not a failed check, an empty release
    // or a version no newer than the program's 1.2.0.
    EXPECT_FALSE (vd::updates::shouldOffer (true, release130, false));
    EXPECT_TRUE (vd::updates::shouldOffer (true, release130, true));
    EXPECT_TRUE (vd::updates::shouldOffer (true, { "1.3.1", {}, {}, {} }, false));
    EXPECT_FALSE (vd::updates::shouldOffer (false, { "1.3.1", {}, {}, {} }, true));
    EXPECT_FALSE (vd::updates::shouldOffer (true, { "1.2.0", {}, {}, {} }, true));
    EXPECT_FALSE (vd::updates::shouldOffer (true, {}, true));
}

TEST_F (UpdateSettings, TheStoredAnswerIsSanitisedAndOfferedWithAutomaticChecksOff)
{
    // Values are cleaned again when read back: the spaces go, and the links with a backtick or
    // plain http are dropped, so the download falls back to the page. Switching automatic checks
    // off stops new checks, not the offer of a release already stored.
    vd::writeSettings ({ { "autoUpdateCheck", "0" },
                         { "latestVersion", " 1.3.0 " },
                         { "latestPage", "https://marrowick.com/1.3.0" },
                         { "latestMac", "https://marrowick.com/`id`" },
                         { "latestWindows", "http://marrowick.com/setup.exe" } });

    const auto stored = vd::updates::storedRelease();
    EXPECT_TRUE (stored == release130);
    EXPECT_EQ (stored.downloadLink(), "https://marrowick.com/1.3.0");
    EXPECT_TRUE (vd::updates::shouldOffer (true, stored, false));
    EXPECT_FALSE (vd::updates::isAutoCheckDue (juce::Time::currentTimeMillis()));
}

TEST_F (UpdateSettings, OnlyTheExactTextZeroTurnsTheAutomaticCheckOff)
{
    const auto now = juce::Time::currentTimeMillis();
    // The value is compared as text, neither trimmed nor converted, so "00" and " 0" leave the
    // check on.
    const std::pair<const char*, bool> cases[] = { { "0", false }, { "00", true }, { " 0", true },
                                                   { "", true },   { "1", true },   { "no", true } };

    for (const auto& [value, due] : cases)
    {
        // An empty time makes a check due, so the switch alone decides each case.
        vd::writeSettings ({ { "autoUpdateCheck", value }, { "lastUpdateCheck", "" } });
        EXPECT_EQ (vd::updates::isAutoCheckDue (now), due) << '"' << value << '"';
    }

    // The loop ends with "no", which leaves checks on, so now the time decides: one second old
    // isn't due, a day and a second is.
    vd::updates::storeAnswer ({}, now - 1000);
    EXPECT_FALSE (vd::updates::isAutoCheckDue (now));
    EXPECT_TRUE (vd::updates::isAutoCheckDue (now + 86'400'000));
}

TEST_F (UpdateSettings, TheManualCheckNamesTheProgramVersionOrTheUnreachableSite)
{
    vd::setLanguageIndex (0);
    EXPECT_EQ (vd::updates::manualCheckMessage (true), "Vendaro 1.2.0 is the latest version.");
    EXPECT_EQ (vd::updates::manualCheckMessage (false),
               juce::String ("Couldn't reach ") + vd::updates::siteHost
                   + ". Check your internet connection and try again.");

    // Chinese and Japanese punctuate the whole sentence in their own way: no ASCII full stop.
    const juce::String expected[] = { juce::CharPointer_UTF8 ("\xe6\x97\xa0\xe6\xb3\x95\xe8\xbf\x9e\xe6\x8e\xa5 marrowick.com\xe3\x80\x82"),
                                      juce::CharPointer_UTF8 ("marrowick.com \xe3\x81\xab\xe6\x8e\xa5\xe7\xb6\x9a\xe3\x81\xa7\xe3\x81\x8d") };

    // Index 2 is Chinese and 3 Japanese, hence the offset into expected.
    for (const auto language : { 2, 3 })
    {
        vd::setLanguageIndex (language);
        const auto message = vd::updates::manualCheckMessage (false);
        EXPECT_TRUE (message.startsWith (expected[language - 2])) << message;
        EXPECT_FALSE (message.contains (juce::String (vd::updates::siteHost) + ".")) << message;
    }

    // The language is global state, so it goes back to 0 for the tests that follow.
    vd::setLanguageIndex (0);
}
}
