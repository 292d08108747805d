#include "engine/EngineHttp.h"
#include "engine/EngineProgram.h"
#include "engine/JobStatus.h"
#include "packs/Folders.h"
#include "packs/SafeJson.h"

#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include "packs/Pack.h"

#include <set>

namespace
{
// The _loop ending matters: the pack test expects the section "loop" for exactly the ids that end
// in it.
const juce::StringArray categoryIds { "kick", "snare_clap", "hat_closed", "hat_open", "perc", "bass", "chord", "vocal",
                                      "drum_loop", "top_loop", "perc_loop", "bass_loop", "chord_loop", "pad_loop",
                                      "vocal_loop", "fx", "fx_loop", "texture_loop" };

/** The stand-in engine, started as its own process with a script of faults; killed at the end. */
class StandIn
{
public:
    explicit StandIn (const juce::String& script)
    {
        // Goes first, as waitForPort could otherwise return the port left by an earlier engine
        // before this one is up.
        engineFile().deleteFile();
        scriptFile().replaceWithText (script);
        // The script is on disk by now, whenever the engine first reads it. Without stream flags
        // the engine's output is not piped here, so nothing has to drain it. A failed start shows
        // later, as port 0 from waitForPort.
        started = process.start (juce::StringArray { VENDARO_STANDIN_ENGINE, "serve" }, 0);
    }

    ~StandIn()
    {
        // The process has to end before the files go, since a running engine could still write
        // engine.json. The wait is bounded so that a stuck process cannot hang the tests.
        process.kill();
        process.waitForProcessToFinish (2000);
        scriptFile().deleteFile();
        engineFile().deleteFile();
    }

    /** The port once engine.json names one, or 0. */
    int waitForPort (int previousPort = 0) const
    {
        int port = 0;
        // The result is ignored because the return line judges the last port read. A failed start
        // ends the wait at once.
        vdtest::waitUntil ([&] {
            port = vd::readEnginePort();
            return ! started || (port > 0 && port != previousPort);
        });
        // After a timeout port may still hold the old number: with previousPort 5000 and
        // engine.json still naming 5000, the result is 0.
        return started && port != previousPort ? port : 0;
    }

    static juce::File engineFile() { return vd::supportFolder().getChildFile ("engine.json"); }
    static juce::File scriptFile() { return vd::supportFolder().getChildFile ("standin-script.txt"); }

private:
    juce::ChildProcess process;
    bool started = false;
};

juce::File workFolder (const juce::String& name)
{
    auto folder = vdtest::testRoot().getChildFile ("standin").getChildFile (name);
    // Asking for the same name again deletes what an earlier caller put there. A File is only a
    // path, so copies returned before stay usable.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void writeTestWav (const juce::File& file, float frequency)
{
    constexpr double rate = 44100.0;
    // 3 s of stereo, 132300 frames a channel. The tone's amplitude of 0.5 leaves room for the pack
    // test's check that each sound peaks above 0.3.
    juce::AudioBuffer<float> buffer (2, (int) (3 * rate));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / (float) rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    // The writer takes over the stream only if it is created, so stream keeps it until the check
    // has passed. Released earlier, it would leak on failure; not released at all, it would be
    // deleted twice.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    // The WAV header gets its final length when the writer is destroyed, so the file is complete
    // only once this function returns.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

vd::JobRequest testRequest (const juce::File& outDir, const juce::StringArray& files)
{
    vd::TrackEntries tracks;

    for (const auto& file : files)
        tracks.add ({ file, vd::guessTrackKind (file, files) });

    vd::JobRequest request;
    request.outDir = outDir;
    request.sources = vd::groupSources (vd::flattenGroups (tracks));
    request.quality = "fast";
    request.name = "Stand-in Test";
    request.bars = 1;

    // Categories that are not wanted are listed too, with a count of 0. The sum is 3 + 2 + 1 = 6,
    // the number of samples the pack test looks for in the job, the manifest and the pack.
    for (const auto& id : categoryIds)
        request.counts.add ({ id, id == "kick" ? 3 : id == "drum_loop" ? 2 : id == "fx" ? 1 : 0 });

    return request;
}

juce::String requestText (const vd::JobRequest& request)
{
    return juce::JSON::toString (vd::jobRequestJson (request), true, 15);
}

/** A request the stand-in accepts, for the fault cases. */
juce::String anyValidRequest()
{
    // The folder has just been emptied, so Missing.wav does not exist. The engine still takes the
    // request and finds the track unreadable only while the job runs.
    const auto folder = workFolder ("any");
    return requestText (testRequest (folder, { folder.getChildFile ("Missing.wav").getFullPathName() }));
}

/** The path of a job the engine took, or empty. */
juce::String submitAnyJob (int port)
{
    const auto submitted = vd::engineRequest (port, "POST", "/jobs", anyValidRequest(), 10000);
    // Only 201 counts as taken. Other statuses, also 0 for no usable reply, give an empty path,
    // which the callers assert against before they poll.
    return submitted.status == 201 ? vd::jobPath (submitted.json["id"].toString()) : juce::String();
}

TEST (StandInEngine, MakesAPackFromStartToDone)
{
    const auto inputs = workFolder ("inputs");
    const auto outDir = workFolder ("packs");
    const juce::StringArray files { inputs.getChildFile ("Song - Drums.wav").getFullPathName(),
                                    inputs.getChildFile ("Song - Bass.wav").getFullPathName(),
                                    inputs.getChildFile ("Whole Track.wav").getFullPathName() };

    for (int i = 0; i < files.size(); ++i)
        writeTestWav (juce::File (files[i]), 220.0f * (float) (i + 1));

    // The job stops at the model download and at the stems until the test has seen them.
    StandIn engine ("step:20,hold:download");
    const auto port = engine.waitForPort();
    ASSERT_GT (port, 0);

    const auto health = vd::engineRequest (port, "GET", "/health", {}, 10000);
    EXPECT_EQ (health.status, 200);
    EXPECT_TRUE ((bool) health.json.getProperty ("ok", false));

    const auto request = testRequest (outDir, files);
    JobStatus job;
    job.state = "submitting";
    vd::applySubmissionReply (job, vd::engineRequest (port, "POST", "/jobs", requestText (request), 10000), outDir);
    ASSERT_TRUE (vd::isJobActive (job)) << job.error;
    EXPECT_EQ (job.state, "queued");

    // Collected over the polls, because the final reply shows only the last state and stage.
    std::set<juce::String> states { job.state }, stageIds;
    int mostTracks = 0;

    // When the job reports the stage on the left, the script on the right replaces the current
    // one: download brings in the hold at separate, and separate brings in a script without a
    // hold, so the job can run to its end.
    const std::pair<const char*, const char*> moveOn[] = { { "download", "step:20,hold:separate" }, { "separate", "step:20" } };
    size_t held = 0;

    EXPECT_TRUE (vdtest::waitUntil ([&] {
        const auto reply = vd::engineRequest (port, "GET", vd::jobPath (job.id), {}, 10000);
        EXPECT_EQ (reply.status, 200);
        vd::applyJobJson (job, reply.json, outDir);
        states.insert (job.state);
        stageIds.insert (job.stageId);
        mostTracks = juce::jmax (mostTracks, job.tracks);

        // held is tested before it is used as an index, since it is 2 after the last pair. Its
        // increment makes a pair fire once, although several polls may report the same stage.
        if (held < std::size (moveOn) && job.stageId == moveOn[held].first)
            StandIn::scriptFile().replaceWithText (moveOn[held++].second);

        // A bad reply ends the wait at once, so it is reported once and not again with each poll
        // until the timeout.
        return reply.status != 200 || ! vd::isJobActive (job);
    }));

    EXPECT_EQ (job.state, "done") << job.error;
    EXPECT_TRUE (states.count ("running"));
    EXPECT_TRUE (stageIds.count ("download")) << "the first job downloads the model";
    EXPECT_EQ (mostTracks, 3);
    EXPECT_EQ (job.samples, 6);
    EXPECT_EQ (job.percent, 100.0);

    const juce::File pack (job.pack);
    ASSERT_TRUE (pack.isAChildOf (outDir));
    EXPECT_EQ (job.packName, pack.getFileName());

    const auto manifest = vd::parseJsonSafely (pack.getChildFile ("manifest.json").loadFileAsString());
    EXPECT_EQ (manifest["format"].toString(), "vendaro-pack");
    EXPECT_EQ ((int) manifest["bars"], 1);
    EXPECT_EQ (manifest["quality"].toString(), "fast");
    EXPECT_FALSE (manifest["id"].toString().isEmpty());
    EXPECT_FALSE (manifest["created"].toString().isEmpty());
    // Compared as text, because juce::var compares objects by identity and two equal trees built
    // apart would differ.
    EXPECT_EQ (juce::JSON::toString (manifest["sources"], true), juce::JSON::toString (vd::sourcesJson (request.sources), true));
    EXPECT_EQ ((int) manifest["requested"]["kick"], 3);
    ASSERT_EQ (manifest["tracks"].size(), 3);
    EXPECT_EQ (manifest["tracks"][0]["path"].toString(), files[0]);

    // The pack reader takes the pack as the engine wrote it.
    const auto read = vd::readPack (pack);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->sounds.size(), 6u);
    EXPECT_EQ (read->bars, 1);

    for (const auto& sound : read->sounds)
        EXPECT_TRUE (sound.file.existsAsFile() && sound.file.isAChildOf (pack)) << sound.file.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::map<juce::String, int> perCategory;
    const auto* samples = manifest["samples"].getArray();
    ASSERT_NE (samples, nullptr);
    ASSERT_EQ (samples->size(), 6);

    for (const auto& sample : *samples)
    {
        const auto relative = sample["file"].toString();
        const auto file = pack.getChildFile (relative);
        SCOPED_TRACE (relative);
        // getChildFile also resolves absolute paths and "..", so the result is checked to lie in
        // the pack before it is opened.
        ASSERT_TRUE (file.isAChildOf (pack));

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (juce::roundToInt ((double) reader->lengthInSamples * 1000.0 / reader->sampleRate), (int) sample["length_ms"]);

        juce::AudioBuffer<float> sound ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&sound, 0, sound.getNumSamples(), 0, true, true);
        EXPECT_GT (vdtest::peak (sound), 0.3f) << "the sound is cut from the input";

        const auto category = sample["category"].toString();
        ++perCategory[category];
        EXPECT_TRUE (categoryIds.contains (category));
        // Comparing the two truths checks both directions: a loop outside the loop section fails,
        // and so does another sound inside it.
        EXPECT_EQ (sample["section"].toString() == "loop", category.endsWith ("_loop"));
        EXPECT_FALSE (sample["id"].toString().isEmpty());
        EXPECT_FALSE (sample["waveform"].toString().isEmpty());

        if (category == "drum_loop")
        {
            EXPECT_EQ ((int) sample["bars"], 1);
            EXPECT_EQ ((double) sample["bpm"], 120.0);
            // One bar of four beats at 120 BPM lasts 4 * 60 / 120 = 2 s.
            EXPECT_EQ ((int) sample["length_ms"], 2000);
        }
    }

    // Comparing the whole map also catches a sample in a category whose count was 0.
    EXPECT_EQ (perCategory, (std::map<juce::String, int> { { "kick", 3 }, { "drum_loop", 2 }, { "fx", 1 } }));
}

// One row of the fault table: the script the engine starts with, the single request sent to it and
// what must come back.
struct FaultCase
{
    const char* script;
    const char* method;
    const char* path;
    int timeoutMs;
    // 0 stands for a request without a usable reply, be it late, malformed or too large.
    int expectedStatus;
    std::function<void (const EngineReply&)> check;
};

TEST (StandInEngine, ScriptedFaults)
{
    const auto outDir = workFolder ("any");
    // Takes the reply the way a submission does and expects the job to end in error with this
    // text. A 201 is not enough: with a missing or bad id the job counts as not taken.
    const auto notTaken = [outDir] (const EngineReply& reply, const juce::String& error) {
        JobStatus job;
        job.state = "submitting";
        vd::applySubmissionReply (job, reply, outDir);
        EXPECT_EQ (job.state, "error");
        EXPECT_EQ (job.error, error);
    };
    // Also used with status 200, where the answer arrived but its body was not JSON.
    const auto isVoid = [] (const EngineReply& reply) { EXPECT_TRUE (reply.json.isVoid()); };

    // slow:400 is in twice: a limit of 10000 ms outlasts the delay and gives 200, a limit of 200
    // ms runs out first and gives 0.
    const FaultCase cases[] = {
        { "health-never", "GET", "/health", 10000, 503, [] (auto& r) { EXPECT_FALSE ((bool) r.json.getProperty ("ok", true)); } },
        { "refuse", "POST", "/jobs", 10000, 400, [&] (auto& r) { notTaken (r, "The stand-in engine refuses this job."); } },
        { "refuse-bare", "POST", "/jobs", 10000, 503, [&] (auto& r) { notTaken (r, "The engine didn't take the job."); } },
        { "no-id", "POST", "/jobs", 10000, 201, [&] (auto& r) { notTaken (r, "The engine didn't take the job."); } },
        { "bad-id", "POST", "/jobs", 10000, 201, [&] (auto& r) { notTaken (r, "The engine didn't take the job."); } },
        { "silent@/health", "GET", "/health", 300, 0, isVoid },
        { "slow:400", "GET", "/health", 10000, 200, [] (auto& r) { EXPECT_TRUE ((bool) r.json["ok"]); } },
        { "slow:400", "GET", "/health", 200, 0, isVoid },
        { "drip:8", "GET", "/health", 10000, 200, [] (auto& r) { EXPECT_TRUE ((bool) r.json["ok"]); } },
        { "left-open", "GET", "/health", 300, 0, isVoid },
        { "non-json", "GET", "/jobs", 10000, 200, isVoid },
        { "headerless", "GET", "/health", 1000, 0, isVoid },
        { "oversized", "GET", "/health", 5000, 0, isVoid },
        { "", "GET", "/jobs/job-9", 10000, 404, [] (auto& r) { EXPECT_TRUE (r.json["error"].isString()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        // Built anew for each row and killed at its end, so that no fault carries over to the
        // next.
        StandIn engine (c.script);
        const auto port = engine.waitForPort();
        ASSERT_GT (port, 0);

        // A POST carries a valid body, so that a refusal comes from the script and not from the
        // request.
        const auto reply = vd::engineRequest (port, c.method, c.path, juce::String (c.method) == "POST" ? anyValidRequest() : juce::String(), c.timeoutMs);
        EXPECT_EQ (reply.status, c.expectedStatus);
        c.check (reply);
    }
}

TEST (StandInEngine, HealthComesLate)
{
    // Late by far more than a loaded machine takes from the engine's start to the first answer.
    StandIn engine ("health-late:5000");
    const auto port = engine.waitForPort();
    ASSERT_GT (port, 0);

    // 503 and not 0: the engine names its port and answers before it is healthy, so a known port
    // alone does not mean that it is ready.
    EXPECT_EQ (vd::engineRequest (port, "GET", "/health", {}, 10000).status, 503);
    EXPECT_TRUE (vdtest::waitUntil ([&] { return vd::engineRequest (port, "GET", "/health", {}, 10000).status == 200; }));
}

TEST (StandInEngine, RestartForgetsJobsAndMovesToANewPort)
{
    StandIn engine ("restart-after:2, hold");
    const auto port = engine.waitForPort();
    const auto path = submitAnyJob (port);
    ASSERT_FALSE (path.isEmpty());
    EXPECT_EQ (vd::engineRequest (port, "GET", path, {}, 10000).status, 200);

    // engine.json may still name the old port, so the wait is for a different one.
    const auto newPort = engine.waitForPort (port);
    ASSERT_GT (newPort, 0);
    EXPECT_EQ (vd::engineRequest (port, "GET", "/health", {}, 500).status, 0);
    EXPECT_EQ (vd::engineRequest (newPort, "GET", path, {}, 10000).status, 404);
    EXPECT_EQ (vd::engineRequest (newPort, "GET", "/jobs", {}, 10000).json.size(), 0);
}

TEST (StandInEngine, CancelAndJobList)
{
    // Without a stage name, hold keeps the job queued, so the list shows the same state however
    // late it is asked for.
    StandIn engine ("hold");
    const auto port = engine.waitForPort();
    const auto path = submitAnyJob (port);
    ASSERT_FALSE (path.isEmpty());

    const auto list = vd::engineRequest (port, "GET", "/jobs", {}, 10000);
    ASSERT_EQ (list.json.size(), 1);
    EXPECT_EQ (list.json[0]["state"].toString(), "queued");

    // The reply is the job after the change, so the new state is seen without another poll.
    const auto cancelled = vd::engineRequest (port, "POST", path + "/cancel", {}, 10000);
    EXPECT_EQ (cancelled.status, 200);
    EXPECT_EQ (cancelled.json["state"].toString(), "cancelled");
    EXPECT_EQ (cancelled.json["stage"].toString(), "Cancelled");

    EXPECT_EQ (vd::engineRequest (port, "POST", "/jobs", "{\"out_dir\": \"relative\"}", 10000).status, 400);
}

TEST (StandInEngine, FailsAJobWhoseTracksCannotBeRead)
{
    StandIn engine ("step:5");
    const auto port = engine.waitForPort();
    ASSERT_GT (port, 0);

    const auto outDir = workFolder ("any");
    JobStatus job;
    vd::applySubmissionReply (job, vd::engineRequest (port, "POST", "/jobs", anyValidRequest(), 10000), outDir);

    // The job is taken first and fails later, so its error arrives by polling and not with the
    // reply to the submission.
    EXPECT_TRUE (vdtest::waitUntil ([&] {
        vd::applyJobJson (job, vd::engineRequest (port, "GET", vd::jobPath (job.id), {}, 10000).json, outDir);
        return ! vd::isJobActive (job);
    }));

    EXPECT_EQ (job.state, "error");
    EXPECT_EQ (job.error, "None of the tracks could be read.");
    // The entry names the file without its folder, although the request gave the full path.
    EXPECT_EQ (job.trackErrors, juce::StringArray ({ "Missing.wav: could not be read" }));
}
}
