/*
 * Runs the background request for the latest release and hands its result to the waiting
 * callbacks. On the message thread addCallback queues a callback and starts the thread; run
 * fetches, parses the body and stores the result under the lock; the async update then brings it
 * back to the message thread, where handleAsyncUpdate empties the queue. The default request
 * follows redirects itself, so that it can compare schemes and hold connecting and reading to one
 * deadline. Stopping the thread cancels a blocking stream through CancelOnExit.
 */
#include "window/UpdateChecker.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace vd::updates
{
namespace
{
constexpr int connectionTimeoutMs = 5000;
constexpr int fetchDeadlineMs = 15000;
constexpr int stopTimeoutMs = 7000;
constexpr int readChunkBytes = 512;
constexpr int maxRedirects = 5;

// Guards customFetcher, which setFetcher writes while the checker thread may be about to read it.
std::mutex fetcherMutex;
Fetcher customFetcher;

FetchResult fetchWithCurrentFetcher (juce::Thread& thread)
{
    Fetcher fetcher;

    {
        // The fetcher is copied under the lock and called after it is released, so a request that
        // takes seconds doesn't hold up setFetcher.
        const std::scoped_lock sl (fetcherMutex);
        fetcher = customFetcher;
    }

    return fetcher ? fetcher (thread) : fetchLatest (thread);
}

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** Where a redirect's Location leads: a full URL, or a path on the server that sent it. */
std::optional<juce::URL> redirectTarget (const juce::URL& from, const juce::String& location)
{
    // A Location that starts with two slashes names another host, not a path, so it is not joined
    // to the current server.
    if (location.startsWithChar ('/') && ! location.startsWith ("//"))
    {
        const auto text = from.toString (false);
        // The search starts behind "://", so the first slash found begins the path. A URL without
        // a path gives -1 and is kept whole before the location is appended.
        const auto pathStart = text.indexOf (text.indexOf ("://") + 3, "/");
        return juce::URL ((pathStart < 0 ? text : text.substring (0, pathStart)) + location);
    }

    if (location.contains ("://"))
        return juce::URL (location);

    return std::nullopt;
}

/** Aborts a blocking connect or read as soon as the thread is asked to exit. */
class CancelOnExit : private juce::Thread::Listener
{
public:
    CancelOnExit (juce::Thread& threadToWatch, juce::WebInputStream& streamToCancel)
        : thread (threadToWatch), stream (streamToCancel)
    {
        thread.addListener (this);
    }

    ~CancelOnExit() override { thread.removeListener (this); }

private:
    // Called on the thread that asks for the exit, while the checker thread may be blocked inside
    // the stream.
    void exitSignalSent() override { stream.cancel(); }

    juce::Thread& thread;
    juce::WebInputStream& stream;
};
}

FetchResult fetchLatest (juce::Thread& checkerThread)
{
    return fetchFollowingRedirects (juce::URL (endpointUrl()), checkerThread);
}

FetchResult fetchFollowingRedirects (const juce::URL& url, juce::Thread& checkerThread)
{
    // Taken once, before the loop, so that redirects use up the same 15 s instead of starting it
    // again.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + fetchDeadlineMs;
    auto current = url;

    for (int redirects = 0;; ++redirects)
    {
        const auto remainingMs = deadline - juce::Time::getMillisecondCounterHiRes();

        if (remainingMs <= 0.0 || checkerThread.threadShouldExit())
            return {};

        juce::WebInputStream stream (current, false);
        // With 3200.4 ms left the timeout is 3201, with 9000 left it is 5000. Rounding up keeps it
        // from becoming 0, which JUCE reads as its default timeout. JUCE follows no redirects, so
        // they all come through the check below.
        stream.withExtraHeaders ("Accept: application/json")
            .withConnectionTimeout (juce::jmin (connectionTimeoutMs, (int) std::ceil (remainingMs)))
            .withNumRedirectsToFollow (0);

        // Declared after the stream, so it is destroyed first and can't cancel a stream that is
        // gone.
        const CancelOnExit cancelOnExit (checkerThread, stream);

        if (! stream.connect (nullptr) || stream.isError())
            return {};

        const auto status = stream.getStatusCode();

        if (isRedirect (status))
        {
            // JUCE 7's curl stream loses the first header line of an answer, so a Location sent
            // before every other header is not seen and the redirect ends the request.
            const auto next = redirectTarget (current, stream.getResponseHeaders()["Location"]);

            // The count starts at 0, so five redirects are followed and the sixth is returned. The
            // scheme is compared with that of the first url, not of the last hop.
            if (redirects == maxRedirects || ! next.has_value() || next->getScheme() != url.getScheme())
                return { status, {} };

            current = *next;
            continue;
        }

        const auto body = readAnswer (stream, maxAnswerBytes, deadline,
                                      [&checkerThread] { return checkerThread.threadShouldExit(); });

        // A transfer that broke off leaves a cut body, which is no answer.
        if (! body.has_value() || stream.isError())
            return {};

        return { status, *body };
    }
}

void setFetcher (Fetcher fetcher)
{
    const std::scoped_lock sl (fetcherMutex);
    customFetcher = std::move (fetcher);
}

std::optional<juce::String> readAnswer (juce::InputStream& stream, int maxBytes, double deadlineMs,
                                        const std::function<bool()>& shouldStop)
{
    juce::MemoryOutputStream body;
    char chunk[readChunkBytes];

    while (! stream.isExhausted())
    {
        if (shouldStop() || juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
            return std::nullopt;

        // One byte more than the limit may be read, which tells a full body from one that is too
        // long. With maxBytes 1000 and 512 bytes read, room is 489: a body of 1000 passes, and one
        // that reaches 1001 is refused.
        const auto room = (size_t) maxBytes + 1 - body.getDataSize();
        const auto wanted = (int) juce::jmin ((size_t) readChunkBytes, room);
        const auto got = stream.read (chunk, wanted);

        // A failed read ends the loop like the end of the stream, so the caller has to ask the
        // stream for an error.
        if (got <= 0)
            break;

        body.write (chunk, (size_t) got);

        if (body.getDataSize() > (size_t) maxBytes)
            return std::nullopt;
    }

    return body.toUTF8();
}

Checker::Checker() : juce::Thread ("Vendaro update check") {}

Checker::~Checker()
{
    // The thread stops first, so it can't trigger another update after the pending one is
    // cancelled.
    stopThread (stopTimeoutMs);
    cancelPendingUpdate();
}

void Checker::addCallback (Callback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    callbacks.push_back (std::move (callback));

    // A check under way will serve this callback too. The queue and this flag need no lock, as
    // they are touched on the message thread alone.
    if (checkPending)
        return;

    checkPending = true;

    // The previous check has handed over its result but its thread may still be returning.
    waitForThreadToExit (1000);

    // A thread that can't start is reported as a failed check by the usual path, so the callbacks
    // still run later and not inside addCallback.
    if (! startThread (juce::Thread::Priority::low))
    {
        storeResult (false, {});
        triggerAsyncUpdate();
    }
}

void Checker::run()
{
    const auto answer = fetchWithCurrentFetcher (*this);
    const bool answered = answer.status == 200 && answer.body.isNotEmpty();
    storeResult (answered, answered ? parseRelease (answer.body, "vendaro") : Release());

    if (! threadShouldExit())
        triggerAsyncUpdate();
}

void Checker::storeResult (bool answered, const Release& answer)
{
    const juce::ScopedLock sl (lock);
    ok = answered;
    release = answer;
}

void Checker::handleAsyncUpdate()
{
    bool answered;
    Release answer;

    {
        const juce::ScopedLock sl (lock);
        answered = ok;
        answer = release;
    }

    // Cleared before the callbacks run, so that one of them may start a new check. The queue is
    // swapped out for the same reason: a callback added meanwhile goes into the fresh list and
    // doesn't disturb the loop.
    checkPending = false;

    for (auto& callback : std::exchange (callbacks, {}))
        if (callback)
            callback (answered, answer);
}

std::shared_ptr<Checker> sharedChecker()
{
    static juce::SpinLock spinLock;
    // A weak pointer leaves ownership with the editors, so the checker and its thread end with the
    // last of them. The lock keeps two first callers from making one each.
    static std::weak_ptr<Checker> current;

    const juce::SpinLock::ScopedLockType sl (spinLock);

    if (auto existing = current.lock())
        return existing;

    auto created = std::make_shared<Checker>();
    current = created;
    return created;
}
}
