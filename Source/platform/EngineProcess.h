#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Starts the executable with the single argument "serve", detached from this process: in its
    own session, with the given working folder, stdin, stdout and stderr on /dev/null, no other
    inherited descriptor, the default signal mask and dispositions, and no shell. The process
    is never waited for, and no zombie is left behind. False when it could not be started. */
bool startEngineProcess (const juce::File& executable, const juce::File& folder);
}
