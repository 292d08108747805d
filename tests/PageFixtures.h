#pragma once

#include "TestHelpers.h"
#include "processor/VendaroProcessor.h"

namespace vdtest
{
/** Lets pending asynchronous work run for a while, for steps that must have no effect. */
inline void settle()
{
    runMessageLoopUntil ([] { return false; }, 150);
}

/** Leaves the processor with a job that stays "submitting": its client's thread is stopped,
    so the request is never taken. */
inline void makeJobActive (VendaroProcessor& processor)
{
    processor.engineClient.stopThread (4000);
    processor.engineClient.submitJob (juce::var (new juce::DynamicObject()));
}
}
