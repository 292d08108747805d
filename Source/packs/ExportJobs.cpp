/*
 * Gives each export its own thread, with one mutex guarding the list of workers. Each start drops
 * the ended workers before adding its own, and clearing the list waits for the rest.
 */
#include "packs/ExportJobs.h"

#include <algorithm>

namespace vd
{
class ExportJobs::Worker : public juce::Thread
{
public:
    explicit Worker (std::function<void()> w) : juce::Thread ("Export"), work (std::move (w)) {}

    // An export is never cancelled half way: its owner waits for it.
    ~Worker() override { waitForThreadToExit (-1); }

    void run() override { work(); }

private:
    std::function<void()> work;
};

ExportJobs::ExportJobs() = default;

ExportJobs::~ExportJobs()
{
    const std::scoped_lock sl (mutex);
    workers.clear();
}

void ExportJobs::start (std::function<void()> work)
{
    auto worker = std::make_unique<Worker> (std::move (work));

    const std::scoped_lock sl (mutex);
    reapFinished();

    if (! worker->startThread())
    {
        // The mutex is still held here, so other calls of start wait until this work ends.
        worker->run();
        return;
    }

    workers.push_back (std::move (worker));
}

void ExportJobs::reapFinished()
{
    workers.erase (std::remove_if (workers.begin(), workers.end(), [] (const auto& w) { return ! w->isThreadRunning(); }),
                   workers.end());
}
}
