#include <gtest/gtest.h>

#include "packs/ExportJobs.h"
#include "processor/VendaroProcessor.h"

#include <atomic>

namespace
{
TEST (ExportJobs, RunOffTheCallingThreadAndAreWaitedForWhenTheirOwnerGoes)
{
    std::atomic<int> finished { 0 };
    std::atomic<bool> onCaller { false };
    const auto caller = juce::Thread::getCurrentThreadId();
    juce::WaitableEvent go (true);

    // Each export waits for the test's word, then takes a while, so that its owner goes first.
    auto slowExport = [&] {
        onCaller = onCaller || juce::Thread::getCurrentThreadId() == caller;
        go.wait (-1);
        juce::Thread::sleep (300);
        ++finished;
    };

    {
        vd::ExportJobs jobs;
        jobs.start (slowExport);
        jobs.start (slowExport);
        EXPECT_EQ (finished.load(), 0);
        go.signal();
    }

    EXPECT_EQ (finished.load(), 2);

    // The processor keeps the pages' exports: destroying it waits for them too.
    auto processor = std::make_unique<VendaroProcessor>();
    processor->exports.start (slowExport);
    processor.reset();

    EXPECT_EQ (finished.load(), 3);
    EXPECT_FALSE (onCaller.load());
}
}
