/*
 * Checks how a job's state follows the engine's answers: progress objects, the reply to a
 * submission, and the request that starts a job. Most tests fill a JobStatus with known values,
 * apply one answer and compare the outcome, using describe() where the whole job matters. A
 * finished job is accepted just when its pack is a real folder inside the packs folder, which the
 * table tries with path text and a separate test with symbolic links. The packs folder from
 * outDir() is shared between tests, while the link test builds and removes its own tree.
 */
#include "engine/JobStatus.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Puts the job's fields into one line, so a single comparison also catches a field that changed
// when it shouldn't have. A field added here has to be added to the expected lines of applyCases
// too.
juce::String describe (const JobStatus& job)
{
    return "id=" + job.id + " state=" + job.state + " stage=" + job.stage + " name=" + job.name
         + " error=" + job.error + " pack=" + job.pack + " packName=" + job.packName
         + " percent=" + juce::String (job.percent) + " track=" + juce::String (job.track) + "/" + juce::String (job.tracks)
         + " samples=" + juce::String (job.samples) + " stageId=" + job.stageId
         + " download=" + juce::String (job.downloadPercent) + "@" + juce::String (job.downloadMegabytes)
         + " trackErrors=[" + job.trackErrors.joinIntoString ("|") + "]";
}

// Gives each field that describe() prints a value other than its default. That way the expected
// lines show which fields an answer leaves alone and which it clears.
JobStatus runningJob()
{
    JobStatus job;
    job.id = "j1";
    job.state = "running";
    job.stage = "Loading";
    job.name = "Old";
    job.error = "old error";
    job.pack = "/old";
    job.packName = "Old Pack";
    job.percent = 40.0;
    job.track = 2;
    job.tracks = 3;
    job.samples = 9;
    job.stageId = "load";
    job.downloadPercent = 50;
    job.downloadMegabytes = 80;
    job.trackErrors = { "x.wav: bad" };
    return job;
}

/** A packs folder holding the folder "My Pack". */
juce::File outDir()
{
    // A static local, so the folder is made on the first call and reused for the rest of the run.
    // Tests that share it must not delete it.
    static const auto folder = []
    {
        const auto packs = vdtest::testRoot().getChildFile ("job-packs");
        packs.getChildFile ("My Pack").createDirectory();
        return packs;
    }();
    return folder;
}

/** The text with "$PACKS" standing for the packs folder's path. */
juce::String withPacks (const char* text)
{
    // Applied to the answer and to the expected line alike, since the folder's path isn't known
    // until the tests run.
    return juce::String (text).replace ("$PACKS", outDir().getFullPathName());
}

// An answer applied to runningJob(), with the describe() line and the status text expected
// afterwards.
struct ApplyCase
{
    const char* title;
    const char* json;
    const char* expected;
    const char* statusText;
};

// Fields missing from an answer fall into two kinds: id, state, stage and percent keep their old
// values, and the rest are cleared, so track 2/3 becomes 0/0 and "Old" disappears. Values are
// converted where possible: "3" gives 3, 4.9 gives 4 and true gives 1. Download figures are
// clamped, 250 to 100 and 200000 to 100000. A refused pack turns "done" into "error" and also
// drops the pack's name.
const ApplyCase applyCases[] = {
    { "a void answer keeps id, state, stage and percent", "",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "a non-object answer is the same as a void one", "[1, 2]",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "state and percent only", R"({"state": "running", "percent": 12.5})",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=12.5 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "the text null and JSON null are empty", R"({"error": "null", "pack": "null", "pack_name": null, "name": 42})",
      "id=j1 state=running stage=Loading name=42 error= pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "download progress and size are clamped", R"({"download": 250, "megabytes": 200000, "stage_id": 7})",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId= download=100@100000 trackErrors=[]",
      "Loading" },
    { "a negative download is 0; the download line", R"({"stage_id": "download", "download": -3, "megabytes": 80})",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId=download download=0@80 trackErrors=[]",
      "Downloading the stem model (once, 80 MB): 0 %" },
    { "the download line with both numbers", R"({"stage_id": "download", "download": 42, "megabytes": 80, "stage": "Loading"})",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId=download download=42@80 trackErrors=[]",
      "Downloading the stem model (once, 80 MB): 42 %" },
    { "track errors, an empty element included", R"({"track_errors": [{"file": "a.wav", "error": "too short"}, {}]})",
      "id=j1 state=running stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[a.wav: too short|: ]",
      "Loading" },
    { "numbers as text and text as numbers", R"({"id": "j2", "track": "3", "tracks": 4.9, "samples": true, "percent": "7.5", "stage": ""})",
      "id=j2 state=running stage= name= error= pack= packName= percent=7.5 track=3/4 samples=1 stageId= download=0@0 trackErrors=[]",
      "Starting" },
    { "an id that may not go into a path is not taken", R"({"id": "../../etc", "state": "queued"})",
      "id=j1 state=queued stage=Loading name= error= pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "a finished pack inside the packs folder", R"({"state": "done", "stage": "Done", "pack": "$PACKS/My Pack", "pack_name": "My Pack"})",
      "id=j1 state=done stage=Done name= error= pack=$PACKS/My Pack packName=My Pack percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Done" },
    { "a finished pack outside the packs folder", R"({"state": "done", "stage": "Done", "pack": "/elsewhere/My Pack", "pack_name": "My Pack"})",
      "id=j1 state=error stage=Done name= error=The engine wrote the pack outside the packs folder. pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Done" },
    { "a finished pack that climbs out", R"({"state": "done", "pack": "$PACKS/My Pack/../../etc"})",
      "id=j1 state=error stage=Loading name= error=The engine wrote the pack outside the packs folder. pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "a relative pack path", R"({"state": "done", "pack": "packs/My Pack"})",
      "id=j1 state=error stage=Loading name= error=The engine wrote the pack outside the packs folder. pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
    { "the packs folder itself is no pack", R"({"state": "done", "pack": "$PACKS"})",
      "id=j1 state=error stage=Loading name= error=The engine wrote the pack outside the packs folder. pack= packName= percent=40 track=0/0 samples=0 stageId= download=0@0 trackErrors=[]",
      "Loading" },
};

TEST (JobStatus, ApplyingJobObjects)
{
    for (const auto& c : applyCases)
    {
        SCOPED_TRACE (c.title);
        // A new job for each case, so that no case builds on what the one before left behind.
        auto job = runningJob();
        vd::applyJobJson (job, juce::JSON::parse (withPacks (c.json)), outDir());
        EXPECT_EQ (describe (job), withPacks (c.expected));
        EXPECT_EQ (vd::jobStatusText (job), juce::String (c.statusText));
    }
}

TEST (JobStatus, PackFoldersAreJudgedByTheirRealPaths)
{
    // music-link leads to music, where the packs folder lies; Linked leads out of it.
    const auto root = vdtest::testRoot().getChildFile ("job-status-links");
    const auto music = root.getChildFile ("music");
    const auto packs = music.getChildFile ("packs");
    // Just a path at this point; it leads somewhere once the music-link is made below.
    const auto packsThroughLink = root.getChildFile ("music-link/packs");
    const auto elsewhere = root.getChildFile ("elsewhere");
    packs.getChildFile ("Real").createDirectory();
    packs.getChildFile ("Plain file").create();
    elsewhere.createDirectory();
    // In JUCE the file the call is made on is the target and the argument is the link, so "Linked"
    // points to elsewhere. The true lets the call replace a link left by an earlier run that
    // stopped halfway.
    ASSERT_TRUE (elsewhere.createSymbolicLink (packs.getChildFile ("Linked"), true));
    ASSERT_TRUE (root.getChildFile ("nowhere").createSymbolicLink (packs.getChildFile ("Dangling"), true));
    // A link to itself never resolves to a folder. The check has to come back with a refusal
    // rather than follow it round.
    ASSERT_TRUE (packs.getChildFile ("Loop").createSymbolicLink (packs.getChildFile ("Loop"), true));
    ASSERT_TRUE (music.createSymbolicLink (root.getChildFile ("music-link"), true));

    // The first four cases pair the direct and the linked way to the same folder. All are
    // accepted, which needs both paths resolved before they are compared; as text,
    // "music/packs/Real" isn't below "music-link/packs". "Linked" is the reverse: inside by its
    // text, outside once resolved. The others lead nowhere, don't exist, aren't a folder or lie
    // outside.
    const struct
    {
        juce::File pack, outDir;
        bool accepted;
    } cases[] = {
        { packs.getChildFile ("Real"), packs, true },
        { packs.getChildFile ("Real"), packsThroughLink, true },
        { packsThroughLink.getChildFile ("Real"), packsThroughLink, true },
        { packsThroughLink.getChildFile ("Real"), packs, true },
        { packs.getChildFile ("Linked"), packs, false },
        { packs.getChildFile ("Linked/New"), packs, false },
        { packs.getChildFile ("Dangling"), packs, false },
        { packs.getChildFile ("Loop"), packs, false },
        { packs.getChildFile ("Missing"), packs, false },
        { packs.getChildFile ("Plain file"), packs, false },
        { elsewhere, packs, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pack.getFullPathName() + " in " + c.outDir.getFullPathName());
        auto job = runningJob();
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("state", "done");
        object->setProperty ("pack", c.pack.getFullPathName());
        // The var made from the released pointer takes over the object and counts its references,
        // so the unique_ptr must give it up or it would be deleted twice.
        vd::applyJobJson (job, object.release(), c.outDir);
        EXPECT_EQ (job.state, c.accepted ? "done" : "error");
        // An accepted pack keeps the path the engine sent. Resolving serves the check alone, so a
        // path through music-link stays that way in the job.
        EXPECT_EQ (job.pack, c.accepted ? c.pack.getFullPathName() : juce::String());
    }

    // deleteRecursively doesn't follow symbolic links unless told to, so the links go without
    // their targets being emptied through them.
    root.deleteRecursively();
}

TEST (JobStatus, ActiveStatesAreExact)
{
    // States are compared with case, so "Running" isn't active. "submitting" is: the job counts as
    // active before the engine has answered.
    for (const auto& [state, active] : { std::pair ("submitting", true), std::pair ("queued", true), std::pair ("running", true),
                                         std::pair ("Running", false), std::pair ("done", false), std::pair ("", false),
                                         std::pair ("cancelled", false), std::pair ("error", false) })
    {
        JobStatus job;
        job.state = state;
        EXPECT_EQ (vd::isJobActive (job), active) << state;
    }
}

TEST (JobStatus, JobIdsInPaths)
{
    // Letters, digits, "-", "." and "_" may stand in an id, and 128 characters is the longest that
    // passes; 129 is refused below.
    EXPECT_EQ (vd::jobPath ("job-1.a_B"), "/jobs/job-1.a_B");
    EXPECT_EQ (vd::jobPath (juce::String::repeatedString ("a", 128)), "/jobs/" + juce::String::repeatedString ("a", 128));

    // An empty path means the id was refused. These ids would change the request: "/" adds a
    // level, "%2F" is the same slash encoded, and "?" starts a query.
    for (const auto* id : { "", "a/b", "a b", "a%2F", "a?x=1", "j\xc3\xa9" })
        EXPECT_TRUE (vd::jobPath (juce::String::fromUTF8 (id)).isEmpty()) << id;

    EXPECT_TRUE (vd::jobPath (juce::String::repeatedString ("a", 129)).isEmpty());
}

// A reply to a submission and the state, error and id the job should have afterwards. Status 0
// stands for no answer at all.
struct SubmissionCase
{
    const char* title;
    int status;
    const char* json;
    const char* state;
    const char* error;
    const char* id;
};

// A job is taken when the status is 201 and the id can go into a path; a 201 that lacks either a
// usable id or a body ends in an error. The engine's own reason is shown if it gave one, such as
// "Out of disk space", and the general sentence otherwise.
const SubmissionCase submissionCases[] = {
    { "taken", 201, R"({"id": "job-1", "state": "queued", "stage": "Waiting"})", "queued", "", "job-1" },
    { "201 without an id is not taken", 201, R"({"state": "queued"})", "error", "The engine didn't take the job.", "" },
    { "201 with an id unfit for a path", 201, R"({"id": "a/../b", "state": "queued"})", "error", "The engine didn't take the job.", "" },
    { "201 with an empty body", 201, "", "error", "The engine didn't take the job.", "" },
    { "refused with a reason", 400, R"({"error": "Out of disk space"})", "error", "Out of disk space", "" },
    { "refused without a reason", 503, "{}", "error", "The engine didn't take the job.", "" },
    { "no answer", 0, "", "error", "The engine didn't take the job.", "" },
};

TEST (JobStatus, SubmissionAnswers)
{
    for (const auto& c : submissionCases)
    {
        SCOPED_TRACE (c.title);
        JobStatus job;
        // The state a job has while its request is under way; the id is still empty, so an id
        // found afterwards must have come from the reply.
        job.state = "submitting";
        job.stage = "Starting";
        vd::applySubmissionReply (job, { c.status, juce::JSON::parse (c.json) }, outDir());
        EXPECT_EQ (job.state, c.state);
        EXPECT_EQ (job.error, c.error);
        EXPECT_EQ (job.id, c.id);
        // Ties the two functions together: after a reply, a job is active exactly when its id
        // gives a path. An active job without one could never be asked about again.
        EXPECT_EQ (vd::jobPath (job.id).isNotEmpty(), vd::isJobActive (job));
    }
}

TEST (JobStatus, JobRequestKeysInOrder)
{
    vd::JobRequest request;
    request.outDir = juce::File ("/packs");
    vd::TrackEntries tracks;
    tracks.add ({ "/m/One.wav", "" });
    request.sources = vd::groupSources (tracks);
    request.quality = "best";
    // Spaces and a line break around the name are trimmed before it is sent, giving "Night Drive".
    request.name = "  Night Drive \n";
    request.counts.add ({ "kick", 4 });
    // A count of zero is written out like the others and not left out of the request.
    request.counts.add ({ "snare_clap", 0 });
    request.counts.add ({ "texture_loop", 2 });
    request.bars = 8;

    // The expected text is parsed and printed again to lose its line breaks. Printing keeps the
    // order of keys, so both their order and that of the counts are checked.
    EXPECT_EQ (juce::JSON::toString (vd::jobRequestJson (request), true),
               juce::JSON::toString (juce::JSON::parse (R"({"out_dir": "/packs", "sources": [{"path": "/m/One.wav"}], "quality": "best",
                                                           "name": "Night Drive", "counts": {"kick": 4, "snare_clap": 0, "texture_loop": 2}, "bars": 8})"),
                                     true));
}
}
