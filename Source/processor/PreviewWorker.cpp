/*
 * Hands loops to one background thread through a single waiting slot guarded by the lock. Posting
 * or cancelling raises the generation number and signals the thread, which takes the slot and goes
 * on stretching only while its own number is the newest.
 */
#include "processor/PreviewWorker.h"

#include "platform/TimeStretcher.h"

namespace vd
{
PreviewWorker::PreviewWorker() : juce::Thread ("Vendaro preview stretch"), makeStretcher (createTimeStretcher)
{
    startThread();
}

PreviewWorker::~PreviewWorker()
{
    signalThreadShouldExit();
    // The exit flag is already set, so the thread this wakes leaves its loop instead of waiting
    // again.
    cancel();
    stopThread (4000);
}

void PreviewWorker::post (Job job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting = std::move (job);
        // Stored under the same lock as the job, so run reads a matching pair.
        waitingGeneration = ++newest;
    }

    wake.signal();
}

void PreviewWorker::cancel()
{
    std::optional<Job> dropped;

    {
        const std::lock_guard<std::mutex> guard (lock);
        std::swap (dropped, waiting);
        ++newest;
    }

    wake.signal();
    // dropped is released here, outside the lock.
}

void PreviewWorker::setStretcherFactory (StretcherFactory factory)
{
    const std::lock_guard<std::mutex> guard (lock);
    makeStretcher = std::move (factory);
}

void PreviewWorker::run()
{
    while (! threadShouldExit())
    {
        std::optional<Job> job;
        std::uint64_t generation = 0;
        StretcherFactory factory;

        {
            const std::lock_guard<std::mutex> guard (lock);
            std::swap (job, waiting);
            generation = waitingGeneration;
            factory = makeStretcher;
        }

        if (! job)
        {
            // A signal sent before this wait begins stays set, so a job posted in between still
            // wakes the thread.
            wake.wait (-1);
            continue;
        }

        const auto loop = job->loop->compact();
        const auto stretcher = factory();
        stretchLoopInto (loopSourceOf (*loop), job->loop->sampleRate, *stretcher, *job->frames,
                         [this, generation] { return newest.load() == generation && ! threadShouldExit(); });
    }
}
}
