#pragma once

#include "engine/EngineHttp.h"
#include "engine/JobSources.h"

#include <juce_core/juce_core.h>

/** The record of the pack being made, filled from the engine's job objects. */
struct JobStatus
{
    juce::String id;
    juce::String state;
    juce::String stage;
    juce::String name;
    juce::String error;
    juce::String pack;
    juce::String packName;
    double percent = 0.0;
    int track = 0;
    int tracks = 0;
    int samples = 0;
    juce::String stageId;
    int downloadPercent = 0;
    int downloadMegabytes = 0;
    juce::StringArray trackErrors;
};

namespace vd
{
/** True while the job is "submitting", "queued" or "running". */
bool isJobActive (const JobStatus& job);

/** The translated status line of a job. */
juce::String jobStatusText (const JobStatus& job);

/** Whether an engine's job id may go into a request path: 1 to 128 characters of
    A-Z, a-z, 0-9, '.', '_' and '-'. */
bool isUsableJobId (const juce::String& id);

/** "/jobs/" followed by the id, or empty when the id is not usable. */
juce::String jobPath (const juce::String& id);

/** Copies an engine job object into the record. An id that is not usable is not taken, and
    a pack that is not an existing folder inside outDir, their real paths compared, is not
    accepted: a finished job that names one ends in an error. */
void applyJobJson (JobStatus& job, const juce::var& object, const juce::File& outDir);

/** The record after the engine's answer to a submission: the job object when the engine took
    the job (201 with a usable id), else an error with the engine's reason. */
void applySubmissionReply (JobStatus& job, const EngineReply& reply, const juce::File& outDir);

/** What the MAKE page asks the engine to make. */
struct JobRequest
{
    juce::File outDir;
    juce::Array<SourceGroup> sources;
    juce::String quality;
    juce::String name;
    /** Category id and count, in category order. */
    juce::Array<std::pair<juce::String, int>> counts;
    int bars = 4;
};

/** The job request as the engine reads it from POST /jobs. */
juce::var jobRequestJson (const JobRequest& request);
}
