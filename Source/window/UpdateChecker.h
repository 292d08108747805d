#pragma once

#include "window/UpdateRelease.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vd::updates
{
/** What one request of the update endpoint brought back: the HTTP status (0 without a
    connection) and the body. */
struct FetchResult
{
    int status = 0;
    juce::String body;
};

/** Asks the update endpoint on the checker thread; it must return soon after the
    thread is asked to exit. */
using Fetcher = std::function<FetchResult (juce::Thread& checkerThread)>;

inline constexpr int maxAnswerBytes = 256 * 1024;

/** The HTTPS request of the update endpoint, by fetchFollowingRedirects. */
FetchResult fetchLatest (juce::Thread& checkerThread);

/** A GET of url that follows up to five redirects (301, 302, 303, 307, 308) whose target keeps
    url's scheme, so an https endpoint stays on https; a redirect past the fifth or to another
    scheme is the answer, with an empty body. Each connection waits at most 5 s, and all of them
    and the reading share one overall deadline; an answer over maxAnswerBytes counts as no answer. */
FetchResult fetchFollowingRedirects (const juce::URL& url, juce::Thread& checkerThread);

/** Replaces the request every check makes from now on (tests keep off the network);
    nullptr restores fetchLatest. */
void setFetcher (Fetcher fetcher);

/** The whole stream as UTF-8 text, read in small chunks; nothing when it holds more than
    maxBytes, when the deadline (a juce::Time::getMillisecondCounterHiRes value) passes or
    when shouldStop answers true. */
std::optional<juce::String> readAnswer (juce::InputStream& stream, int maxBytes, double deadlineMs,
                                        const std::function<bool()>& shouldStop);

/** One background check of the update endpoint at a time, shared by every open editor:
    every callback added before a check's result is handed over receives that result once,
    on the message thread. */
class Checker : public juce::Thread, public juce::AsyncUpdater
{
public:
    using Callback = std::function<void (bool ok, const Release& release)>;

    Checker();
    ~Checker() override;

    /** Message thread only. Queues the callback and starts a check unless one is running. */
    void addCallback (Callback callback);

private:
    void run() override;
    void handleAsyncUpdate() override;
    void storeResult (bool answered, const Release& answer);

    juce::CriticalSection lock;
    std::vector<Callback> callbacks;
    bool ok = false;
    Release release;
    bool checkPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};

/** The process-wide checker, created on first use and again after the last one was released. */
std::shared_ptr<Checker> sharedChecker();
}
