/*
 * Checks vd::engineRequest against peers on a local socket whose scripts decide what bytes come
 * back and when. The tests cover parsing the answer, the time and size limits, the exact bytes
 * sent, connections that fail and a caller that is told to stop. Failures share one form, status
 * 0, and where the JSON is checked as well it is void. Durations are measured around the call,
 * with generous upper bounds for busy machines.
 */
#include "ScriptedPeer.h"
#include "TestHelpers.h"
#include "engine/EngineHttp.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using vdtest::ScriptedPeer;

// What a loaded machine may add to a time-out before the caller runs again: the upper bounds
// show that a request ends near its limit, not that it ends punctually.
constexpr int loadSlackMs = 2000;

// The answers carry no Content-Length, so the end of the connection marks the end of the body.
// This script returns after sending, while answersAndStaysOpen keeps that end from coming.
ScriptedPeer::Script answers (std::string bytes)
{
    return [bytes] (juce::StreamingSocket& socket, ScriptedPeer&) { ScriptedPeer::sendText (socket, bytes); };
}

ScriptedPeer::Script answersAndStaysOpen (std::string bytes)
{
    return [bytes] (juce::StreamingSocket& socket, ScriptedPeer& peer) {
        ScriptedPeer::sendText (socket, bytes);
        peer.holdOpen (socket);
    };
}

/** Sends a space every everyMs until the client goes. */
ScriptedPeer::Script dripsForever (int everyMs)
{
    return [=] (juce::StreamingSocket& socket, ScriptedPeer& peer) {
        while (! peer.stopping() && ScriptedPeer::sendText (socket, " "))
            juce::Thread::sleep (everyMs);
    };
}

/** Sends the bytes spread evenly over totalMs from the connection on, a few at a time: a late
    wake-up sends what has fallen due, so the last byte goes at totalMs however busy the machine. */
ScriptedPeer::Script spreadOver (std::string bytes, int totalMs)
{
    return [=] (juce::StreamingSocket& socket, ScriptedPeer& peer) {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (size_t sent = 0; sent < bytes.size() && ! peer.stopping(); juce::Thread::sleep (2))
        {
            const auto fraction = (juce::Time::getMillisecondCounterHiRes() - start) / totalMs;
            // The + 1 sends the first byte at once, and jmin stops at the end. Of the 331 bytes
            // spread over 1500 ms, 166 are due after 750 ms.
            const auto due = juce::jmin (bytes.size(), (size_t) (fraction * (double) bytes.size()) + 1);

            if (due > sent && ! ScriptedPeer::sendText (socket, bytes.substr (sent, due - sent)))
                return;

            sent = juce::jmax (sent, due);
        }
    };
}

// Spaces before a JSON value are valid, so the body can have any size from 2 bytes up and still
// parse as {}. A smaller size would wrap around in the subtraction.
std::string withBodyOfSize (size_t bodySize)
{
    std::string bytes = "HTTP/1.0 200 OK\r\n\r\n";
    bytes.append (bodySize - 2, ' ');
    bytes += "{}";
    return bytes;
}

// Port 0 lets the system choose. The probe closes when the function returns, which leaves a port
// number with no listener of its own.
int freePort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    return probe.getBoundPort();
}

// Must equal the limit inside engineRequest, since one case sends exactly this much and another a
// single byte more.
constexpr std::size_t maxBody = 64 * 1024 * 1024;

struct ExchangeCase
{
    const char* title;
    ScriptedPeer::Script script;
    int timeoutMs;
    int expectedStatus;
    const char* expectedJson; // nullptr: a void json
    int minMs = 0;
    int maxMs = 2000;
};

TEST (EngineHttp, ExchangesWithScriptedPeers)
{
    // The time limit T has two parts. Silence fails after T, but as long as bytes arrive the
    // request may go on up to twice T. So an answer spread over 1500 ms passes with T = 1000,
    // while endless dripping with T = 300 ends at 600. A complete answer on a connection left open
    // still fails, as its end was not seen.
    const ExchangeCase cases[] = {
        { "201 with a reason phrase", answers ("HTTP/1.0 201 Created\r\nContent-Type: application/json\r\n\r\n{\"id\": \"j1\"}"),
          1000, 201, R"({"id": "j1"})" },
        { "an empty body keeps the code", answers ("HTTP/1.0 200 OK\r\n\r\n"), 1000, 200, nullptr },
        { "a non-JSON body keeps the code", answers ("HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<html>oops</html>"),
          1000, 500, nullptr },
        { "no blank line after the header", answers ("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n{\"ok\": true}"), 1000, 0, nullptr },
        { "a status line without a space", answers ("HTTP/1.0\r\n\r\n"), 1000, 0, nullptr },
        { "a silent peer fails at T", [] (juce::StreamingSocket& s, ScriptedPeer& p) { p.holdOpen (s); },
          300, 0, nullptr, 300, 500 },
        { "an answer left open is dropped at the deadline", answersAndStaysOpen ("HTTP/1.0 200 OK\r\n\r\n{\"ok\": true}"),
          300, 0, nullptr, 300, 500 },
        { "an answer that keeps arriving is read past T",
          spreadOver ("HTTP/1.0 200 OK\r\n\r\n" + std::string (300, ' ') + "{\"ok\": true}", 1500),
          1000, 200, R"({"ok": true})", 1000, 2000 },
        { "a peer that drips for ever fails at twice T", dripsForever (20), 300, 0, nullptr, 600, 750 },
        // The size limit, with a time limit that a sanitizer build on a loaded machine does not reach.
        { "a body of exactly 64 MiB is read", answers (withBodyOfSize (maxBody)), 60000, 200, "{}", 0, 120000 },
        { "one byte more than 64 MiB fails", answers (withBodyOfSize (maxBody + 1)), 60000, 0, nullptr, 0, 120000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        ScriptedPeer peer (c.script);

        const auto start = juce::Time::getMillisecondCounter();
        const auto reply = vd::engineRequest (peer.port(), "GET", "/health", {}, c.timeoutMs);
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);

        EXPECT_EQ (reply.status, c.expectedStatus);

        if (c.expectedJson == nullptr)
            EXPECT_TRUE (reply.json.isVoid());
        else
            EXPECT_EQ (juce::JSON::toString (reply.json, true), juce::JSON::toString (juce::JSON::parse (c.expectedJson), true));

        // The lower bound gets no slack: a busy machine can make the request end later, not
        // earlier.
        EXPECT_GE (elapsed, c.minMs);
        EXPECT_LE (elapsed, vdtest::scaledTimeMs (c.maxMs) + loadSlackMs);
    }
}

TEST (EngineHttp, SendsExactlyTheRequestBytes)
{
    const auto body = juce::String::fromUTF8 ("{\"name\": \"Caf\xc3\xa9 \xe2\x98\x95\"}");
    // Content-Length has to count UTF-8 bytes. The body has 18 characters, but one takes two bytes
    // and another three, which makes 21.
    const std::pair<const char*, std::string> requests[] = {
        { "POST", "POST /jobs HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 21\r\n\r\n"
                  "{\"name\": \"Caf\xc3\xa9 \xe2\x98\x95\"}" },
        { "GET", "GET /jobs HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 0\r\n\r\n" },
    };

    for (const auto& [method, expected] : requests)
    {
        ScriptedPeer peer (answers ("HTTP/1.0 200 OK\r\n\r\n{}"));
        const auto reply = vd::engineRequest (peer.port(), method, "/jobs", juce::String (method) == "POST" ? body : juce::String(), 1000);

        EXPECT_EQ (reply.status, 200);
        EXPECT_EQ (peer.received().toString().toStdString(), expected);
    }
}

TEST (EngineHttp, NoConnection)
{
    // These are no ports one can connect to, and they must give status 0 like any other failure.
    for (const auto port : { 0, -1, 65536 })
        EXPECT_EQ (vd::engineRequest (port, "GET", "/health", {}, 1000).status, 0) << port;

    const auto start = juce::Time::getMillisecondCounter();
    const auto reply = vd::engineRequest (freePort(), "GET", "/health", {}, 1000);
    EXPECT_EQ (reply.status, 0);
    EXPECT_TRUE (reply.json.isVoid());
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, (juce::uint32) (1000 + loadSlackMs));
}

TEST (EngineHttp, PeerThatClosesBeforeTheSendDoesNotRaiseSigpipe)
{
    const auto resetAtOnce = [] (juce::StreamingSocket& socket, ScriptedPeer&) {
        // Lingering switched on with a time of 0 makes close() reset the connection instead of
        // ending it in order. Writing to such a connection raises SIGPIPE, which by default kills
        // the whole process.
        const linger reset { 1, 0 };
        ::setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_LINGER, &reset, sizeof (reset));
        socket.close();
    };

    ScriptedPeer peer (resetAtOnce, false);
    // One MiB keeps the client sending for longer, so the reset is more likely to arrive while it
    // still writes. The moment varies, hence the ten attempts.
    const auto bigBody = juce::String::repeatedString ("x", 1 << 20);

    for (int attempt = 0; attempt < 10; ++attempt)
        EXPECT_EQ (vd::engineRequest (peer.port(), "POST", "/jobs", bigBody, 1000).status, 0);
}

TEST (EngineHttp, StopsWhenTheCallingThreadMustExit)
{
    ScriptedPeer peer ([] (juce::StreamingSocket& s, ScriptedPeer& p) { p.holdOpen (s); });
    std::atomic<int> status { -1 };
    std::atomic<juce::uint32> returnedAt { 0 };

    // The request has to run on a juce::Thread, because that is where the exit flag it must notice
    // lives.
    struct Caller : juce::Thread
    {
        Caller (int p, std::atomic<int>& s, std::atomic<juce::uint32>& t) : juce::Thread ("engine caller"), port (p), status (s), returnedAt (t) {}
        void run() override
        {
            status = vd::engineRequest (port, "GET", "/health", {}, 10000).status;
            returnedAt = juce::Time::getMillisecondCounter();
        }
        int port;
        std::atomic<int>& status;
        std::atomic<juce::uint32>& returnedAt;
    } caller (peer.port(), status, returnedAt);

    caller.startThread();
    // Once the peer has the request, the caller is waiting for the answer, and the exit signal
    // reaches it in that phase and not before the connection.
    ASSERT_TRUE (vdtest::waitUntil ([&] { return peer.received().getSize() > 0; }));
    const auto askedAt = juce::Time::getMillisecondCounter();
    caller.signalThreadShouldExit();
    // 8 s is less than the request's own 10 s, so a caller that ignored the signal would fail
    // here.
    ASSERT_TRUE (caller.waitForThreadToExit (8000));

    // The status starts at -1, so 0 shows that the request really returned.
    EXPECT_EQ (status.load(), 0);
    EXPECT_LE (returnedAt.load() - askedAt, (juce::uint32) loadSlackMs) << "it gave up long before its 10 s";
}
}
