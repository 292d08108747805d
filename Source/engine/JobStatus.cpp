/*
 * Carries job data between the engine's JSON and the JobStatus record. The answer to a submission
 * enters through applySubmissionReply, which hands a 201 to applyJobJson; that overwrites the
 * record and finally checks the pack's folder. Both can put the job into the "error" state, which
 * isJobActive no longer counts as active. In the other direction, jobRequestJson builds the object
 * that asks for a job.
 */
#include "engine/JobStatus.h"

#include "Language.h"
#include "packs/SafeJson.h"
#include "platform/FileSystem.h"

namespace vd
{
namespace
{
    constexpr int maxJobIdLength = 128;

    juce::String textOf (const juce::var& object, const char* key, const juce::String& fallback = {})
    {
        return object.getProperty (key, fallback).toString();
    }

    int intOf (const juce::var& object, const char* key)
    {
        return intFromVar (object.getProperty (key, 0));
    }

    juce::String emptyWhenNull (const juce::String& text)
    {
        return text == "null" ? juce::String() : text;
    }

    /** An existing folder strictly inside outDir, judged on the real paths of both: the
        engine may name the pack by the real path of a packs folder reached through a link,
        and a pack below a link that leads out of outDir is refused. A path that cannot be
        resolved (missing, a dangling or looping link) fails. */
    bool isFolderInside (const juce::String& path, const juce::File& outDir)
    {
        // The text is tested first because juce::File expects an absolute path.
        return isPlainFullPath (path) && resolveInsideFolder (juce::File (path), outDir).isDirectory();
    }

    void rejectPackOutside (JobStatus& job, const juce::File& outDir)
    {
        if (job.pack.isEmpty() || isFolderInside (job.pack, outDir))
            return;

        job.pack = {};
        job.packName = {};

        // Only a finished job becomes an error. One still under way merely loses the pack and its
        // name, and keeps its state.
        if (job.state == "done")
        {
            job.state = "error";
            job.error = tr ("The engine wrote the pack outside the packs folder.");
        }
    }

    juce::StringArray trackErrorLines (const juce::var& errors)
    {
        juce::StringArray lines;

        if (const auto* array = errors.getArray())
            for (const auto& element : *array)
                lines.add (textOf (element, "file") + ": " + textOf (element, "error"));

        return lines;
    }
}

bool isJobActive (const JobStatus& job)
{
    return job.state == "submitting" || job.state == "queued" || job.state == "running";
}

juce::String jobStatusText (const JobStatus& job)
{
    // The download line is chosen by the stage's id and takes precedence over any stage text.
    if (job.stageId == "download")
        return tr ("Downloading the stem model (once, %1 MB): %2 %",
                   { juce::String (job.downloadMegabytes), juce::String (job.downloadPercent) });

    return tr (job.stage.isNotEmpty() ? job.stage : juce::String ("Starting"));
}

bool isUsableJobId (const juce::String& id)
{
    return id.isNotEmpty()
        && id.length() <= maxJobIdLength
        && id.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-");
}

juce::String jobPath (const juce::String& id)
{
    return isUsableJobId (id) ? "/jobs/" + id : juce::String();
}

void applyJobJson (JobStatus& job, const juce::var& object, const juce::File& outDir)
{
    // A missing id falls back to the one already held, and an unusable one leaves it untouched.
    if (const auto id = textOf (object, "id", job.id); isUsableJobId (id))
        job.id = id;

    // State, stage and percent keep their old values when the object lacks them. The other fields
    // are reset, so an error or pack from an earlier update doesn't linger.
    job.state = textOf (object, "state", job.state);
    job.stage = textOf (object, "stage", job.stage);
    job.name = textOf (object, "name");
    job.percent = (double) object.getProperty ("percent", job.percent);
    job.track = intOf (object, "track");
    job.tracks = intOf (object, "tracks");
    job.samples = intOf (object, "samples");
    job.error = emptyWhenNull (textOf (object, "error"));
    job.pack = emptyWhenNull (textOf (object, "pack"));
    job.packName = textOf (object, "pack_name");

    const auto stageId = object.getProperty ("stage_id", {});
    job.stageId = stageId.isString() ? stageId.toString() : juce::String();
    job.downloadPercent = juce::jlimit (0, 100, intOf (object, "download"));
    job.downloadMegabytes = juce::jlimit (0, 100000, intOf (object, "megabytes"));
    job.trackErrors = trackErrorLines (object.getProperty ("track_errors", {}));

    // Has to come last: it reads the state and pack set above and may replace state and error.
    rejectPackOutside (job, outDir);
}

void applySubmissionReply (JobStatus& job, const EngineReply& reply, const juce::File& outDir)
{
    if (reply.status == 201)
    {
        applyJobJson (job, reply.json, outDir);

        // A 201 that leaves the record without a usable id falls through to the error below, as
        // jobPath could build no path for it.
        if (isUsableJobId (job.id))
            return;
    }

    const auto reason = textOf (reply.json, "error");
    job.state = "error";
    // The engine's own reason is used only when the status isn't 201. With no usable answer the
    // JSON is void, the reason is empty and the general text appears.
    job.error = reply.status != 201 && reason.isNotEmpty() ? reason : tr ("The engine didn't take the job.");
}

juce::var jobRequestJson (const JobRequest& request)
{
    auto counts = std::make_unique<juce::DynamicObject>();

    for (const auto& [category, count] : request.counts)
        counts->setProperty (category, count);

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("out_dir", request.outDir.getFullPathName());
    object->setProperty ("sources", sourcesJson (request.sources));
    object->setProperty ("quality", request.quality);
    object->setProperty ("name", request.name.trim());
    // The var takes over the released object, so counts must not be used after this.
    object->setProperty ("counts", counts.release());
    object->setProperty ("bars", request.bars);
    return object.release();
}
}
