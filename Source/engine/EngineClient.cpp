#include "engine/EngineClient.h"

EngineClient::EngineClient()
    : juce::Thread ("Vendaro engine client")
{
    startThread();
}

EngineClient::~EngineClient()
{
    signalThreadShouldExit();
    notify();
    stopThread (4000);
}

void EngineClient::run()
{
    while (! threadShouldExit())
        wait (-1);
}
