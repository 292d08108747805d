// The engine's answer as a job record: the first byte picks the HTTP status of a
// submission's answer; the finished pack stays inside the out folder, the id usable.
#include "FuzzHelpers.h"
#include "engine/JobStatus.h"
#include "packs/SafeJson.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto outDir = vdfuzz::root().getChildFile ("packs");
    EngineReply reply;
    reply.status = data[0] < 128 ? 201 : 400 + data[0] % 100;
    reply.json = vd::parseJsonSafely (reinterpret_cast<const char*> (data + 1), size - 1);

    JobStatus submitted;
    vd::applySubmissionReply (submitted, reply, outDir);

    JobStatus polled;
    vd::applyJobJson (polled, reply.json, outDir);

    for (const auto* job : { &submitted, &polled })
    {
        vdfuzz::require (job->id.isEmpty() || vd::isUsableJobId (job->id), "a usable job id");
        vdfuzz::require (job->pack.isEmpty() || job->pack.startsWith (outDir.getFullPathName() + "/"), "the pack inside the out folder");
        vdfuzz::require (job->downloadPercent >= 0 && job->downloadPercent <= 100, "a percentage");
    }

    return 0;
}
