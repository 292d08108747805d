/*
 * Follows one job record against a local engine program from a background thread. The public calls
 * store a request or a flag under the lock and wake the thread; each pass of run takes them
 * together, makes sure the engine answers, then submits, re-attaches, cancels or polls. A
 * generation number goes with the pass, and updateJob drops a result that belongs to an older
 * record. HTTP requests run outside the lock, and change messages go out after it is released.
 */
#include "engine/EngineClient.h"

#include "Language.h"
#include "engine/DecodeCache.h"
#include "engine/EngineHttp.h"
#include "engine/EngineProgram.h"
#include "packs/Folders.h"
#include "platform/EngineProcess.h"
#include "platform/FileSystem.h"

namespace
{
constexpr int healthTimeoutMs = 1500;
constexpr int shortTimeoutMs = 3000;
constexpr int submitTimeoutMs = 10000;
constexpr int stopTimeoutMs = 4000;
// Ten failed polls in a row are tolerated; the eleventh ends the job.
constexpr int maxFailedPolls = 10;
// The longest single wait, so that an exit request is noticed soon even without a notification.
constexpr int exitCheckMs = 100;

// Takes text that is already translated, so the folder's path doesn't become part of the lookup
// key.
juce::String withSupportFolder (const juce::String& text)
{
    return vd::fillPlaceholders (text, { vd::supportFolder().getFullPathName() });
}

juce::File outDirOf (const juce::var& request)
{
    return vd::storedFile (request.getProperty ("out_dir", {}));
}

// These are states in the engine's own replies; "submitting" is missing because submitJob sets it
// before the engine knows the job.
bool isEngineActiveState (const juce::String& state)
{
    return state == "queued" || state == "running";
}

// Unsigned subtraction stays right when the counter wraps: from 4294967290 to 4 is 10 ms.
juce::uint32 elapsedSince (juce::uint32 start)
{
    return juce::Time::getMillisecondCounter() - start;
}
}

namespace vd
{
bool engineHealthy (int port)
{
    const auto reply = engineRequest (port, "GET", "/health", {}, healthTimeoutMs);
    // A missing "ok" counts as false, so another program that merely answers 200 on the port
    // doesn't pass as the engine.
    return reply.status == 200 && (bool) reply.json.getProperty ("ok", false);
}
}

EngineClient::EngineClient (EngineTimings engineTimings)
    : juce::Thread ("Vendaro engine client"), timings (engineTimings)
{
    // Comes last, when all members are initialised, because run uses them at once.
    startThread();
}

EngineClient::~EngineClient()
{
    // The exit flag is set before the wake-up, so the woken thread finds it. The thread must end
    // here, before the members it uses are destroyed.
    signalThreadShouldExit();
    notify();
    stopThread (stopTimeoutMs);
}

//==============================================================================
void EngineClient::submitJob (const juce::var& request)
{
    {
        const juce::ScopedLock sl (lock);
        // A deep copy, so later changes to the caller's object don't reach the thread.
        pendingRequest = request.clone();
        job = {};
        job.state = "submitting";
        job.stage = "Starting";
        jobOutDir = outDirOf (request);
        // A cancel meant for the previous job must not hit this one.
        cancelRequested = false;
        // Raised together with the new record, so that replies still on their way for the old one
        // no longer match.
        ++generation;
    }

    sendChangeMessage();
    notify();
}

void EngineClient::cancelJob()
{
    {
        const juce::ScopedLock sl (lock);

        // A request still waiting hasn't been sent, so it is dropped here without asking the
        // engine. Once the thread has taken it, only the flag can reach the job, in a later pass.
        if (pendingRequest.isVoid())
        {
            cancelRequested = true;
        }
        else
        {
            pendingRequest = juce::var();
            job.state = "cancelled";
            job.stage = "Cancelled";
        }
    }

    sendChangeMessage();
    notify();
}

void EngineClient::startEngine()
{
    {
        const juce::ScopedLock sl (lock);
        startRequested = true;
    }

    notify();
}

JobStatus EngineClient::jobStatus() const
{
    const juce::ScopedLock sl (lock);
    return job;
}

int EngineClient::status() const
{
    const juce::ScopedLock sl (lock);
    return engineStatus;
}

juce::String EngineClient::statusMessage() const
{
    const juce::ScopedLock sl (lock);
    return engineMessage;
}

//==============================================================================
void EngineClient::run()
{
    while (! threadShouldExit())
    {
        const auto pass = takeRequests();

        if (pass.start || pass.cancel || pass.active || ! pass.request.isVoid())
            serve (pass, pass.active);

        // Without an active job the thread sleeps until notified. A notice sent while serve was
        // busy is kept by the thread's event, so this wait then returns at once.
        waitForNotice (vd::isJobActive (jobStatus()) ? timings.pollIntervalMs : -1);
    }
}

EngineClient::Pass EngineClient::takeRequests()
{
    // The record is read under the same lock as the requests, so that a job submitted just after
    // them does not make this pass look active: such a pass would start the engine while its
    // request is still pending, and a cancel meanwhile would drop it unsent.
    const juce::ScopedLock sl (lock);
    // The values must stand in the order of Pass's fields.
    Pass pass { startRequested, cancelRequested, pendingRequest, generation, vd::isJobActive (job) };
    startRequested = false;
    cancelRequested = false;
    // The void value also tells cancelJob that the request has been taken.
    pendingRequest = juce::var();
    return pass;
}

void EngineClient::serve (const Pass& pass, bool active)
{
    const auto hasRequest = ! pass.request.isVoid();
    const auto port = ensureEngine();

    if (port == 0)
    {
        // A plain start has no job to fail; the engine status alone shows what went wrong.
        if (active || hasRequest)
            failJob (statusMessage(), pass.generation);

        return;
    }

    // Only when no job would be overwritten by the one found.
    if (pass.start && ! active && ! hasRequest)
        reattachJob (port, pass.generation);

    if (hasRequest)
        submit (port, pass.request, pass.generation);

    // Follows reattachJob, so a cancel taken along with a start can reach the job just found. It
    // never comes with a request: submitJob clears the flag, and cancelJob drops a waiting request
    // instead of setting it.
    if (pass.cancel)
        forwardCancel (port, pass.generation);

    // Asks the record again instead of using active, since the steps above may have started or
    // ended a job.
    if (activeJobId (pass.generation).isNotEmpty())
        pollJob (port, pass.generation);
}

//==============================================================================
int EngineClient::ensureEngine()
{
    // A stored port may be left from an engine that is gone, so it counts only once the health
    // check passes.
    if (const auto port = vd::readEnginePort(); port > 0 && vd::engineHealthy (port))
    {
        setStatus (ready, vd::tr ("Engine ready"));
        return port;
    }

    setStatus (starting, vd::tr ("Starting the engine..."));

    if (launchEngine())
        return waitForHealthyEngine();

    // launchEngine has already set the more exact message for a missing program, which must not be
    // replaced.
    if (status() != missing)
        setStatus (failed, withSupportFolder (vd::tr ("The engine didn't start. See engine.log in %1")));

    return 0;
}

int EngineClient::waitForHealthyEngine()
{
    const auto started = juce::Time::getMillisecondCounter();

    while (! threadShouldExit() && elapsedSince (started) < (juce::uint32) timings.startWaitMs)
    {
        // The port is read anew in each round, as it may only become known once the engine is up.
        if (const auto port = vd::readEnginePort(); port > 0 && vd::engineHealthy (port))
        {
            setStatus (ready, vd::tr ("Engine ready"));
            return port;
        }

        sleepUnlessExiting (timings.startPollMs);
    }

    setStatus (failed, withSupportFolder (vd::tr ("The engine didn't answer. See engine.log in %1")));
    return 0;
}

bool EngineClient::launchEngine()
{
    const auto executable = vd::engineExecutable();

    if (executable == juce::File() || ! executable.existsAsFile())
    {
        setStatus (missing, vd::tr ("The Vendaro engine isn't installed. Run the Vendaro installer again."));
        return false;
    }

    // True means the process was started, not that it answers; waitForHealthyEngine checks that.
    return vd::startEngineProcess (executable, executable.getParentDirectory());
}

//==============================================================================
void EngineClient::submit (int port, const juce::var& request, juce::uint64 requestGeneration)
{
    // Needs no lock: only the client thread uses this counter.
    failedPolls = 0;
    // Compressed inputs are decoded here, on the client thread, before anything is sent. A cancel
    // during that time waits for the next pass.
    const auto body = juce::JSON::toString (vd::rewriteJobInputs (request), true, 15);
    const auto reply = vd::engineRequest (port, "POST", "/jobs", body, submitTimeoutMs);

    updateJob (requestGeneration, [this, &reply] (JobStatus& record) {
        vd::applySubmissionReply (record, reply, jobOutDir);
    });
}

void EngineClient::reattachJob (int port, juce::uint64 recordGeneration)
{
    const auto reply = vd::engineRequest (port, "GET", "/jobs", {}, shortTimeoutMs);
    const auto* jobs = reply.json.getArray();

    // Also the way out when the request failed; the record stays as it was.
    if (jobs == nullptr)
        return;

    // Walks backwards, so of two active jobs the one later in the list is taken.
    for (auto i = jobs->size(); --i >= 0;)
    {
        const auto& element = jobs->getReference (i);

        if (isEngineActiveState (element.getProperty ("state", {}).toString())
            && vd::isUsableJobId (element.getProperty ("id", {}).toString()))
        {
            updateJob (recordGeneration, [this, &element] (JobStatus& record) {
                // No request from this client tells the folder of a job found this way, so the
                // packs folder is used.
                jobOutDir = vd::packsFolder();
                vd::applyJobJson (record, element, jobOutDir);
            });
            return;
        }
    }
}

void EngineClient::forwardCancel (int port, juce::uint64 recordGeneration)
{
    const auto id = activeJobId (recordGeneration);

    // Empty when the job has ended or a newer record has replaced it.
    if (id.isEmpty())
        return;

    const auto reply = vd::engineRequest (port, "POST", vd::jobPath (id) + "/cancel", {}, shortTimeoutMs);
    applyJobJson (reply.json, recordGeneration);
}

void EngineClient::pollJob (int port, juce::uint64 recordGeneration)
{
    const auto reply = vd::engineRequest (port, "GET", vd::jobPath (activeJobId (recordGeneration)), {}, shortTimeoutMs);

    if (reply.status == 200)
    {
        failedPolls = 0;
        applyJobJson (reply.json, recordGeneration);
        return;
    }

    // A 404 skips the count and fails the job at once, because the engine answers but doesn't know
    // the job. Other failures may pass, so polling goes on.
    if (reply.status != 404 && ++failedPolls <= maxFailedPolls)
        return;

    failedPolls = 0;
    failJob (reply.status == 404 ? vd::tr ("The engine restarted while making the pack. Please make it again.")
                                 : withSupportFolder (vd::tr ("The engine stopped while making the pack. See engine.log in %1")),
             recordGeneration);
}

//==============================================================================
void EngineClient::applyJobJson (const juce::var& object, juce::uint64 recordGeneration)
{
    updateJob (recordGeneration, [this, &object] (JobStatus& record) {
        vd::applyJobJson (record, object, jobOutDir);
    });
}

void EngineClient::failJob (const juce::String& message, juce::uint64 recordGeneration)
{
    // Only state and error change; the rest of the record stays readable.
    updateJob (recordGeneration, [&message] (JobStatus& record) {
        record.state = "error";
        record.error = message;
    });
}

void EngineClient::updateJob (juce::uint64 recordGeneration, const std::function<void (JobStatus&)>& change)
{
    {
        const juce::ScopedLock sl (lock);

        // Compared under the same lock that submitJob holds when it raises the number, so no new
        // record can slip in between check and change.
        if (recordGeneration != generation)
            return;

        // Runs with the lock held, so a change should be brief and do no network calls.
        change (job);
    }

    sendChangeMessage();
}

juce::String EngineClient::activeJobId (juce::uint64 recordGeneration) const
{
    const juce::ScopedLock sl (lock);
    return recordGeneration == generation && vd::isJobActive (job) ? job.id : juce::String();
}

void EngineClient::setStatus (int code, const juce::String& message)
{
    {
        const juce::ScopedLock sl (lock);

        // ensureEngine reports ready on each pass, so without this check every poll would send a
        // change message for nothing.
        if (code == engineStatus && message == engineMessage)
            return;

        engineStatus = code;
        engineMessage = message;
    }

    sendChangeMessage();
}

//==============================================================================
void EngineClient::waitForNotice (int timeoutMs)
{
    const auto started = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        auto slice = exitCheckMs;

        if (timeoutMs >= 0)
        {
            // With a timeout of 500 ms and 430 ms gone, 70 ms are left, and the next slice is cut
            // to that.
            const auto left = timeoutMs - (int) elapsedSince (started);

            if (left <= 0)
                return;

            slice = juce::jmin (slice, left);
        }

        if (wait (slice))
            return;
    }
}

void EngineClient::sleepUnlessExiting (int ms)
{
    const auto started = juce::Time::getMillisecondCounter();

    // The rest is taken from the clock each time, so slices that run long don't add up. A plain
    // sleep leaves a notification in place for waitForNotice.
    for (auto left = ms; left > 0 && ! threadShouldExit(); left = ms - (int) elapsedSince (started))
        sleep (juce::jmin (exitCheckMs, left));
}
