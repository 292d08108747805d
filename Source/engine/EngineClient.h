#pragma once

#include <juce_events/juce_events.h>

/** Talks to the local engine program on its own thread. */
class EngineClient : public juce::Thread,
                     public juce::ChangeBroadcaster
{
public:
    EngineClient();
    ~EngineClient() override;

    void run() override;
};
