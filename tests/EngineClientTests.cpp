#include "engine/DecodeCache.h"
#include "engine/EngineClient.h"
#include "engine/EngineHttp.h"
#include "engine/EngineProgram.h"
#include "engine/JobSources.h"
#include "packs/Folders.h"
#include "packs/PackList.h"
#include "packs/SafeJson.h"
#include "platform/EngineProcess.h"
#include "processor/VendaroProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace
{
// Polls come fast; the start wait is long enough for a loaded machine to start the stand-in.
const EngineTimings fastTimings { 60000, 20, 20 };

juce::File supportFile (const char* name)
{
    return vd::supportFolder().getChildFile (name);
}

// Gives 0 when engine.json holds no pid, which TearDown reads as nothing to kill.
int enginePid()
{
    return (int) vd::readJsonFile (supportFile ("engine.json")).getProperty ("pid", 0);
}

/** A file of /proc as it is, zero bytes included. */
std::string procFile (const juce::String& path)
{
    std::ifstream stream (path.toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

juce::String linkTarget (const juce::String& path)
{
    char target[4096];
    // readlink does not end the text with a zero, so the length it returns has to be passed on. On
    // failure it is -1 and the result is an empty string.
    const auto length = ::readlink (path.toRawUTF8(), target, sizeof (target));
    return length > 0 ? juce::String::fromUTF8 (target, (int) length) : juce::String();
}

/** The fields of /proc/<pid>/stat after the command name: state, ppid, pgrp, session, ... */
juce::StringArray procStat (int pid)
{
    const juce::String text (procFile ("/proc/" + juce::String (pid) + "/stat"));
    // The command name stands in brackets and may itself hold spaces or brackets, so the split
    // begins after the last one. "12 (a b) S 1 9 9" becomes S, 1, 9, 9: index 1 is the parent and
    // index 3 the session.
    return juce::StringArray::fromTokens (text.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
}

// A process that is gone has no stat file and so no fields. A zombie still has one, with state Z,
// and counts as ended too.
bool isRunning (int pid)
{
    const auto stat = procStat (pid);
    return stat.size() > 3 && stat[0] != "Z";
}

using vdtest::waitUntil;

/** How many lines of engine.log end with the text (a request the stand-in holds, say). */
int timesLogged (const juce::String& text)
{
    int found = 0;

    for (const auto& line : juce::StringArray::fromLines (supportFile ("engine.log").loadFileAsString()))
        found += line.endsWith (" " + text) ? 1 : 0;

    return found;
}

/** Waits until the stand-in logs the text once more than it had before. */
bool waitForLogLine (const juce::String& text, int before)
{
    // Take the earlier count before causing the request. The fixture does not delete engine.log,
    // so lines from earlier rounds may still be in it.
    return waitUntil ([&] { return timesLogged (text) > before; });
}

/** Starts the stand-in without a client and waits until it answers. */
bool startStandIn()
{
    // Until the engine has written its port there is nothing to ask, so the port is tested before
    // the health request on each try.
    return vd::startEngineProcess (juce::File (VENDARO_STANDIN_ENGINE), juce::File (VENDARO_STANDIN_ENGINE).getParentDirectory())
        && waitUntil ([] { return vd::readEnginePort() > 0 && vd::engineHealthy (vd::readEnginePort()); });
}

juce::String withSupportFolder (const juce::String& text)
{
    return text.replace ("%1", vd::supportFolder().getFullPathName());
}

// Builds the request with the program's own functions, from guessing each track's kind to the
// JSON, so the tests send what those functions produce and not a handwritten body.
juce::var jobRequest (const juce::StringArray& files)
{
    vd::TrackEntries tracks;

    for (const auto& file : files)
        tracks.add ({ file, vd::guessTrackKind (file, files) });

    vd::JobRequest request;
    request.outDir = vd::packsFolder();
    request.sources = vd::groupSources (vd::flattenGroups (tracks));
    request.quality = "fast";
    request.name = "Client Test";
    request.bars = 1;

    for (const auto* id : { "kick", "snare_clap", "drum_loop" })
        request.counts.add ({ id, 2 });

    return vd::jobRequestJson (request);
}

/** Starts every test without an engine and ends it with the stand-in it started killed. */
class EngineClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without engine.json the client finds no earlier engine to attach to and has to start
        // one.
        supportFile ("engine.json").deleteFile();
        setScript ("step:20");
        vd::packsFolder().createDirectory();

        // Three seconds of stereo sine at half level, about 211 Hz (0.03 * 44100 / 2 pi).
        input = vdtest::testRoot().getChildFile ("client-input.wav");
        ASSERT_TRUE (vdtest::writeWav (input, vdtest::makeBuffer (2, 3 * 44100, [] (int i) {
            return 0.5f * std::sin ((float) i * 0.03f);
        }), 44100.0));
    }

    // Tests with several rounds also call this themselves to get a fresh engine for the next
    // round, so it must bear being run twice. It removes the script as well, and SetUp does not
    // run again, so each round has to write its own script first.
    void TearDown() override
    {
        // The pid must be read before engine.json is deleted. The test for a positive number
        // matters: kill with pid 0 would hit the test's own process group.
        if (const auto pid = enginePid(); pid > 0)
        {
            ::kill (pid, SIGKILL);
            // kill returns before the process has ended. Waiting here keeps the old engine from
            // overlapping with the one of the next round.
            waitUntil ([pid] { return ! isRunning (pid); });
        }

        supportFile ("engine.json").deleteFile();
        supportFile ("standin-script.txt").deleteFile();
    }

    static void setScript (const juce::String& script) { supportFile ("standin-script.txt").replaceWithText (script); }

    juce::var anyRequest() const { return jobRequest ({ input.getFullPathName() }); }

    // Call this after submitJob, which makes the record active at once. Before that there is no
    // active job and the wait would end immediately. If the wait runs out, the status returned is
    // still an active one, and the caller's check of the state fails.
    static JobStatus finalStatus (EngineClient& client)
    {
        waitUntil ([&] { return ! vd::isJobActive (client.jobStatus()); });
        return client.jobStatus();
    }

    // Asks the engine itself, so a test can tell what really reached it from what the client
    // believes.
    static juce::var engineJobs()
    {
        return vd::engineRequest (vd::readEnginePort(), "GET", "/jobs", {}, 10000).json;
    }

    /** Sends a job to the engine directly, as another instance of the program would. */
    juce::String postJob() const
    {
        const auto reply = vd::engineRequest (vd::readEnginePort(), "POST", "/jobs", juce::JSON::toString (anyRequest(), true), 10000);
        // An empty id stands for any answer but 201, so a comparison with the expected id fails at
        // once.
        return reply.status == 201 ? reply.json["id"].toString() : juce::String();
    }

    juce::File input;
    vdtest::ScopedEnvironment engineExe { "VENDARO_ENGINE_EXE", VENDARO_STANDIN_ENGINE };
};
}

TEST (EngineTimingsDefaults, AreTheProgramsWaits)
{
    // Most tests here use fastTimings and would not notice a change of these defaults.
    const EngineTimings timings;
    EXPECT_EQ (timings.startWaitMs, 60000);
    EXPECT_EQ (timings.pollIntervalMs, 500);
    EXPECT_EQ (timings.startPollMs, 250);
}

TEST_F (EngineClientTest, StartOutcomes)
{
    // This file exists but cannot be executed, which must be reported as a failed start and not as
    // a missing engine.
    const auto notExecutable = vdtest::testRoot().getChildFile ("not-executable");
    notExecutable.replaceWithText ("not a program");

    struct Case
    {
        const char* name;
        juce::String executable, script;
        int startWaitMs, status;
        juce::String message;
        // Set for the cases where no engine can run: a job submitted afterwards must end in an
        // error that carries the start's message, and not wait for ever.
        bool thenSubmit;
    };
    // The second case shortens the start wait to 300 ms, since it has to run out. The others keep
    // 60 s, so a slow machine does not turn them into a failed start.
    const Case cases[] = {
        { "healthy after a delay", VENDARO_STANDIN_ENGINE, "health-late:300", 60000, EngineClient::ready, "Engine ready", false },
        { "never healthy", VENDARO_STANDIN_ENGINE, "health-never", 300, EngineClient::failed,
          withSupportFolder ("The engine didn't answer. See engine.log in %1"), false },
        { "not executable", notExecutable.getFullPathName(), "", 60000, EngineClient::failed,
          withSupportFolder ("The engine didn't start. See engine.log in %1"), true },
        { "missing", "/nonexistent/vendaro-engine", "", 60000, EngineClient::missing,
          "The Vendaro engine isn't installed. Run the Vendaro installer again.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Overrides the fixture's engine for this round. It is declared before the client and so
        // destroyed after it, which means the variable holds for the client's whole life.
        const vdtest::ScopedEnvironment exe ("VENDARO_ENGINE_EXE", c.executable.toRawUTF8());
        setScript (c.script);

        EngineTimings timings = fastTimings;
        timings.startWaitMs = c.startWaitMs;
        EngineClient client (timings);
        EXPECT_EQ (client.status(), EngineClient::standby);

        client.startEngine();
        // This relies on the order of the status values: ready, missing and failed must all be
        // greater than starting.
        EXPECT_TRUE (waitUntil ([&] { return client.status() > EngineClient::starting; }));
        EXPECT_EQ (client.status(), c.status);
        EXPECT_EQ (client.statusMessage(), c.message);
        EXPECT_TRUE (client.jobStatus().state.isEmpty());

        if (c.thenSubmit)
        {
            client.submitJob (anyRequest());
            const auto job = finalStatus (client);
            EXPECT_EQ (job.state, "error");
            EXPECT_EQ (job.error, c.message);
        }

        // Ends this round's engine. Left running, it would be found by the next client, which
        // would then not try its own executable.
        TearDown();
    }
}

TEST_F (EngineClientTest, FollowsAJobToDone)
{
    EngineClient client (fastTimings);
    client.submitJob (anyRequest());
    // No startEngine call comes first: submitting has to start the engine by itself. The record
    // must change inside submitJob, so that the caller sees the job at once.
    EXPECT_EQ (client.jobStatus().state, "submitting");
    EXPECT_EQ (client.jobStatus().stage, "Starting");

    const auto job = finalStatus (client);
    EXPECT_EQ (job.state, "done") << job.error;
    EXPECT_EQ (job.id, "job-1");
    EXPECT_EQ (job.percent, 100.0);
    EXPECT_GT (job.samples, 0);
    EXPECT_TRUE (juce::File (job.pack).isAChildOf (vd::packsFolder()));
    EXPECT_TRUE (juce::File (job.pack).getChildFile ("manifest.json").existsAsFile());
    EXPECT_EQ (client.status(), EngineClient::ready);
}

TEST_F (EngineClientTest, RefusedSubmissions)
{
    // In the first case the engine's own message reaches the user. In the second the client falls
    // back on a text of its own.
    const std::pair<const char*, juce::String> cases[] = {
        { "refuse", "The stand-in engine refuses this job." },
        { "refuse-bare", "The engine didn't take the job." },
    };

    // There is no TearDown between the rounds, so the second client meets the engine of the first,
    // which must take up the new script while running.
    for (const auto& [script, error] : cases)
    {
        SCOPED_TRACE (script);
        setScript (script);
        EngineClient client (fastTimings);
        client.submitJob (anyRequest());
        const auto job = finalStatus (client);
        EXPECT_EQ (job.state, "error");
        EXPECT_EQ (job.error, error);
    }
}

TEST_F (EngineClientTest, LostJobs)
{
    struct Case
    {
        const char* script;
        juce::String state, error;
    };
    // Cases two and three pin the limit for failed polls of one job: after ten the job can still
    // finish, the eleventh ends it. The held jobs do not finish by themselves, so their errors
    // come from the restart and from the failed polls.
    const Case cases[] = {
        { "hold,restart-after:3", "error", "The engine restarted while making the pack. Please make it again." },
        { "step:30,fail:10@/jobs/job-1", "done", "" },
        { "hold,fail:11@/jobs/job-1", "error", withSupportFolder ("The engine stopped while making the pack. See engine.log in %1") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        setScript (c.script);
        EngineClient client (fastTimings);
        client.submitJob (anyRequest());
        const auto job = finalStatus (client);
        EXPECT_EQ (job.state, c.state);
        EXPECT_EQ (job.error, c.error);
        TearDown();
    }
}

TEST_F (EngineClientTest, CancelBeforeTheThreadTakesTheRequest)
{
    setScript ("health-never");
    EngineClient client (fastTimings);
    client.startEngine();
    ASSERT_TRUE (waitUntil ([&] { return client.status() == EngineClient::starting; }));

    // The client's thread is still waiting for the engine to become healthy, so the job is
    // submitted and cancelled before the thread gets to it. The record must turn to cancelled
    // right here, without the engine's help.
    client.submitJob (anyRequest());
    client.cancelJob();
    EXPECT_EQ (client.jobStatus().state, "cancelled");
    EXPECT_EQ (client.jobStatus().stage, "Cancelled");

    setScript ("step:20");
    // Once the engine is ready the thread goes on to its requests, and it must not bring the
    // cancelled job back to life.
    ASSERT_TRUE (waitUntil ([&] { return client.status() == EngineClient::ready; }));
    EXPECT_EQ (client.jobStatus().state, "cancelled");

    // The thread serves its requests in order: had it sent the cancelled one, it would come first.
    client.submitJob (anyRequest());
    ASSERT_EQ (finalStatus (client).state, "done");
    ASSERT_TRUE (engineJobs().isArray());
    EXPECT_EQ (engineJobs().size(), 1);
}

TEST_F (EngineClientTest, CancelOfARunningJob)
{
    // Holding the job in this stage gives the cancel a known moment. Without it the job might be
    // done before cancelJob is called.
    setScript ("hold:separate");
    EngineClient client (fastTimings);
    client.submitJob (anyRequest());
    ASSERT_TRUE (waitUntil ([&] { return client.jobStatus().stageId == "separate"; }));

    client.cancelJob();
    const auto job = finalStatus (client);
    EXPECT_EQ (job.state, "cancelled");
    EXPECT_EQ (engineJobs()[0]["state"].toString(), "cancelled");
}

TEST_F (EngineClientTest, CancelDuringTheStartWaitReachesTheSubmittedJob)
{
    setScript ("hold,health-never");
    EngineClient client (fastTimings);
    // Unlike in CancelBeforeTheThreadTakesTheRequest, submitJob itself starts the engine here, so
    // the thread already has the request when it waits. The cancel has to be remembered, and the
    // job is still sent and then cancelled in the engine, which is why it has an id at the end.
    client.submitJob (anyRequest());
    ASSERT_TRUE (waitUntil ([&] { return client.status() == EngineClient::starting; }));

    client.cancelJob();
    // The engine may now answer its health check, but the job is still held, so it can end only
    // through the cancel.
    setScript ("hold");
    const auto job = finalStatus (client);
    EXPECT_EQ (job.state, "cancelled");
    EXPECT_EQ (job.id, "job-1");
    EXPECT_EQ (engineJobs()[0]["state"].toString(), "cancelled");
}

TEST_F (EngineClientTest, ACancelLeftOverDoesNotCancelTheNextJob)
{
    setScript ("health-never");
    EngineClient client (fastTimings);
    client.startEngine();
    ASSERT_TRUE (waitUntil ([&] { return client.status() == EngineClient::starting; }));

    // There is no job to cancel yet. If this request were kept, it would strike the job submitted
    // in the next line.
    client.cancelJob();
    client.submitJob (anyRequest());
    setScript ("step:20");
    const auto job = finalStatus (client);
    EXPECT_EQ (job.state, "done") << job.error;
}

TEST_F (EngineClientTest, ReattachFollowsTheLastActiveJob)
{
    // The jobs wait in the engine until the test ends; the client starts with them there.
    setScript ("hold");
    ASSERT_TRUE (startStandIn());

    for (const auto* id : { "job-1", "job-2", "job-3" })
        ASSERT_EQ (postJob(), id);

    // With job-3 cancelled, the last active job is neither the first nor the last of the list, so
    // taking either end would fail.
    ASSERT_EQ (vd::engineRequest (vd::readEnginePort(), "POST", "/jobs/job-3/cancel", {}, 10000).status, 200);

    EngineClient client (fastTimings);
    client.startEngine();
    ASSERT_TRUE (waitUntil ([&] { return client.jobStatus().id.isNotEmpty(); }));
    EXPECT_EQ (client.jobStatus().id, "job-2");
    EXPECT_TRUE (vd::isJobActive (client.jobStatus()));
}

TEST_F (EngineClientTest, AnswersForAReplacedRecordAreDropped)
{
    // Two exchanges can be under way when a new job replaces the record: the listing after a start
    // and the poll of a running job. Each gets a round.
    for (const auto reattach : { true, false })
    {
        SCOPED_TRACE (reattach ? "re-attach" : "poll");
        setScript ("hold");
        EngineClient client (fastTimings);
        const auto stalled = reattach ? "GET /jobs" : "GET /jobs/job-1";
        const auto before = timesLogged (stalled);

        if (reattach)
        {
            ASSERT_TRUE (startStandIn());
            ASSERT_EQ (postJob(), "job-1");
            // The stall is set after job-1 was posted and before the client starts, so that it is
            // the client's listing that gets held.
            setScript ("hold,stall@/jobs");
            client.startEngine();
        }
        else
        {
            client.submitJob (anyRequest());
            ASSERT_TRUE (waitUntil ([&] { return client.jobStatus().id.isNotEmpty(); }));
            setScript ("hold,stall@/jobs/job-1");
        }

        // The thread is now inside an exchange for job-1 that the engine holds.
        ASSERT_TRUE (waitForLogLine (stalled, before));
        // The new record replaces the old one while the answer about job-1 is still pending. The
        // next line lets that answer through.
        client.submitJob (anyRequest());
        setScript ("hold");
        juce::StringArray idsSeen;
        waitUntil ([&] {
            idsSeen.addIfNotAlreadyThere (client.jobStatus().id);
            return client.jobStatus().id == "job-2";
        });
        // The new record starts without an id, hence the empty entry before the comma. A late
        // answer for job-1 that got in would show as ",job-1,job-2".
        EXPECT_EQ (idsSeen.joinIntoString (","), ",job-2");
        TearDown();
    }
}

TEST_F (EngineClientTest, DestructionDoesNotWaitForAHangingRequest)
{
    setScript ("silent@/jobs");
    const auto before = timesLogged ("silent POST /jobs");
    auto client = std::make_unique<EngineClient> (fastTimings);
    client->submitJob (anyRequest());
    ASSERT_TRUE (waitForLogLine ("silent POST /jobs", before));

    // Waiting for the request would take its 10 s, or the 4 s after which the thread is killed.
    const auto start = juce::Time::getMillisecondCounter();
    client.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}

TEST_F (EngineClientTest, StartsTheEngineDetachedAndLeavesItRunning)
{
    // What the host holds when it starts the engine: an inheritable descriptor, a blocked and an ignored signal.
    const auto heldFile = vdtest::testRoot().getChildFile ("held-by-host");
    // Opened without O_CLOEXEC, so a child would inherit it unless the start code closes it.
    const auto held = ::open (heldFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE (held, 0);
    sigset_t blocked, previousMask;
    sigemptyset (&blocked);
    sigaddset (&blocked, SIGUSR1);
    // A new thread takes over the signal mask of the one that creates it. The block therefore
    // lasts just for the client's construction, and a thread begun there carries it on, while the
    // test's own thread gets its mask back.
    pthread_sigmask (SIG_BLOCK, &blocked, &previousMask);
    // An ignored signal stays ignored across exec, whereas a handler would be reset, so the start
    // code has to restore the default itself.
    const auto previousHandler = std::signal (SIGUSR2, SIG_IGN);

    auto client = std::make_unique<EngineClient> (fastTimings);
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    client->startEngine();
    // The result is kept and asserted further down. A failing ASSERT here would leave the test
    // before the signal handler and the descriptor are put back.
    const auto ready = waitUntil ([&] { return client->status() == EngineClient::ready; });
    client.reset();
    std::signal (SIGUSR2, previousHandler);
    ::close (held);
    ASSERT_TRUE (ready);

    const auto pid = enginePid();
    ASSERT_GT (pid, 0);
    EXPECT_TRUE (isRunning (pid));
    EXPECT_TRUE (vd::engineHealthy (vd::readEnginePort()));

    const auto proc = "/proc/" + juce::String (pid);
    const auto stat = procStat (pid);
    // The session's number is the pid of the process that opened it. If the intermediate process
    // 501 opens a session and starts the engine as 502, the engine shows session 501, and 501
    // itself must be gone.
    const auto session = stat[3].getIntValue();
    EXPECT_NE (stat[1].getIntValue(), (int) getpid());
    EXPECT_NE (session, (int) getsid (0));
    EXPECT_NE (session, pid) << "the engine must not lead a session that could take a terminal";
    EXPECT_FALSE (isRunning (session) || juce::File ("/proc/" + juce::String (session)).exists())
        << "the intermediate process is left as a zombie";

    const auto standIn = juce::File (VENDARO_STANDIN_ENGINE);
    EXPECT_EQ (linkTarget (proc + "/cwd"), standIn.getParentDirectory().getFullPathName());
    // /proc separates the arguments with zero bytes. The length 7 is given because a plain C
    // string would end at the first of them.
    EXPECT_EQ (procFile (proc + "/cmdline"), standIn.getFullPathName().toStdString() + std::string ("\0serve\0", 7));

    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ (linkTarget (proc + "/fd/" + juce::String (fd)), "/dev/null");

    // An inherited descriptor need not keep its number to be found, so each entry is compared by
    // the file it points to.
    for (const auto& fd : juce::File (proc + "/fd").findChildFiles (juce::File::findFiles | juce::File::findDirectories, false))
        EXPECT_NE (linkTarget (fd.getFullPathName()), heldFile.getFullPathName());

    const auto status = juce::StringArray::fromLines (juce::String (procFile (proc + "/status")));
    const auto mask = [&] (const char* field) {
        for (const auto& line : status)
            if (line.startsWith (field))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64();
        // -1 has all bits set, so a field that is not found fails both checks below instead of
        // passing as an empty mask.
        return (juce::int64) -1;
    };
    // Signal n is bit n - 1 of these masks: with SIGUSR1 as 10 the bit is 1 << 9, or 0x200.
    EXPECT_EQ (mask ("SigBlk") & (1 << (SIGUSR1 - 1)), 0);
    EXPECT_EQ (mask ("SigIgn") & (1 << (SIGUSR2 - 1)), 0);
}

TEST_F (EngineClientTest, ProcessorMakesAPackFromACompressedTrack)
{
    const auto m4a = vdtest::testRoot().getChildFile ("Whole Song.m4a");
    juce::ChildProcess ffmpeg;
    ASSERT_TRUE (ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "sine=frequency=220:duration=3:sample_rate=44100",
                                                   "-c:a", "aac", "-b:a", "96k", m4a.getFullPathName() }));
    ffmpeg.waitForProcessToFinish (20000);
    ASSERT_TRUE (m4a.existsAsFile()) << ffmpeg.readAllProcessOutput();
    // Starting from an empty cache, the single entry counted later must come from this job.
    vd::decodeCacheFolder().deleteRecursively();

    vd::packsFolder().deleteRecursively();
    vd::packsFolder().createDirectory();
    VendaroProcessor processor;
    processor.engineClient.submitJob (jobRequest ({ m4a.getFullPathName() }));
    const auto job = finalStatus (processor.engineClient);
    ASSERT_EQ (job.state, "done") << job.error << " " << job.trackErrors.joinIntoString ("; ");

    // The compressed track must have been decoded into one cache entry with one WAV file.
    const auto entries = vd::decodeCacheFolder().findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (entries.size(), 1);
    EXPECT_EQ (entries[0].findChildFiles (juce::File::findFiles, false, "*.wav").size(), 1);

    const auto packs = vd::listPacks();
    const auto listed = std::find_if (packs.begin(), packs.end(), [&] (const vd::PackInfo& pack) {
        return pack.folder == juce::File (job.pack);
    });
    ASSERT_NE (listed, packs.end());
    EXPECT_EQ (listed->name, "Client Test");
    // jobRequest asks for three kinds of sample, two of each.
    EXPECT_EQ (listed->sampleCount, 6);
}
