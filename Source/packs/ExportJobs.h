#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vd
{
/** Runs exports on threads of their own and keeps them, so that none outlives its owner: the
    destructor waits for every export still running. The processor owns one, so that an export
    started from a page goes on when the editor closes and still ends before the plug-in's code
    can be unloaded. */
class ExportJobs
{
public:
    ExportJobs();
    ~ExportJobs();

    /** Starts the work on a new thread and returns at once (when no thread can be had, the
        work runs on the calling thread). */
    void start (std::function<void()> work);

private:
    class Worker;

    /** Deletes the workers whose work has ended. */
    void reapFinished();

    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (ExportJobs)
};
}
