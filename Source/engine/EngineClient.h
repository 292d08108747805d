#pragma once

#include "engine/JobStatus.h"

#include <juce_events/juce_events.h>

#include <functional>

/** The waits of the engine client, in milliseconds. */
struct EngineTimings
{
    /** How long a started engine may take to answer its health check. */
    int startWaitMs = 60000;

    /** The pause between two polls of an active job. */
    int pollIntervalMs = 500;

    /** The pause between two health checks while the engine starts. */
    int startPollMs = 250;
};

/** Talks to the local engine program on its own thread: starts it when needed, submits the
    job the MAKE page hands over, follows it to its end, forwards a cancel and re-attaches to
    a job the engine is already running. Listeners get a change message whenever the engine
    status or the job record may have changed. */
class EngineClient : public juce::Thread,
                     public juce::ChangeBroadcaster
{
public:
    /** What the client knows of the engine program. */
    enum EngineState
    {
        standby = 0,
        starting = 1,
        ready = 2,
        missing = 3,
        failed = 4
    };

    explicit EngineClient (EngineTimings timings = {});

    /** Stops the thread within 4000 ms; the engine program is left running. */
    ~EngineClient() override;

    /** Hands a job request to the thread; it replaces any request still waiting. */
    void submitJob (const juce::var& request);

    /** Cancels the waiting request, or the job the engine is making. */
    void cancelJob();

    /** Asks the thread to start the engine and look for a job it is already making. */
    void startEngine();

    JobStatus jobStatus() const;
    int status() const;
    juce::String statusMessage() const;

    void run() override;

private:
    struct Pass
    {
        bool start = false;
        bool cancel = false;
        juce::var request;
        juce::uint64 generation = 0;
        bool active = false;    // the job record was active when the requests were taken
    };

    Pass takeRequests();
    void serve (const Pass& pass, bool active);
    int ensureEngine();
    int waitForHealthyEngine();
    bool launchEngine();
    void submit (int port, const juce::var& request, juce::uint64 generation);
    void reattachJob (int port, juce::uint64 generation);
    void forwardCancel (int port, juce::uint64 generation);
    void pollJob (int port, juce::uint64 generation);
    void applyJobJson (const juce::var& object, juce::uint64 generation);
    void failJob (const juce::String& message, juce::uint64 generation);
    void updateJob (juce::uint64 generation, const std::function<void (JobStatus&)>& change);
    juce::String activeJobId (juce::uint64 generation) const;
    /** Stores the status and its translated message; a change message only when either changed. */
    void setStatus (int code, const juce::String& message);
    /** Waits for a notification, at most timeoutMs (no limit when negative). */
    void waitForNotice (int timeoutMs);
    void sleepUnlessExiting (int ms);

    const EngineTimings timings;

    juce::CriticalSection lock;
    int engineStatus = standby;
    juce::String engineMessage;
    JobStatus job;
    juce::var pendingRequest;
    bool startRequested = false;
    bool cancelRequested = false;
    /** Counts the records submitJob made; an answer for an older record is dropped. */
    juce::uint64 generation = 0;
    /** The folder the current job writes its pack into. */
    juce::File jobOutDir;

    int failedPolls = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineClient)
};

namespace vd
{
/** True when the engine on the port answers its health check with "ok". */
bool engineHealthy (int port);
}
