#pragma once

#include "processor/KeptSamples.h"
#include "processor/StretchLoop.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vd
{
class TimeStretcher;

/** The thread that stretches in-time preview loops, one at a time, so that the message
    thread never waits for a stretch. The newest request wins: posting a stretch drops the
    one waiting, and the one running stops at its next block. What a stretch holds is
    released on this thread when it ends. */
class PreviewWorker : private juce::Thread
{
public:
    using StretcherFactory = std::function<std::unique_ptr<TimeStretcher>()>;

    struct Job
    {
        std::shared_ptr<KeptSamples> loop;
        std::shared_ptr<LoopFrames> frames;
    };

    PreviewWorker();
    ~PreviewWorker() override;

    /** Stretches job.loop (from its compact form, made first when needed) into job.frames,
        in place of any earlier request. */
    void post (Job job);

    /** Drops the waiting request and stops the running one. */
    void cancel();

    /** Replaces the stretcher the following stretches use (tests hold it back). */
    void setStretcherFactory (StretcherFactory factory);

private:
    void run() override;

    std::mutex lock;
    std::optional<Job> waiting;
    std::uint64_t waitingGeneration = 0;
    StretcherFactory makeStretcher;
    std::atomic<std::uint64_t> newest { 0 };
    juce::WaitableEvent wake;
};
}
