#pragma once

#include <juce_core/juce_core.h>

/** The answer of one exchange with the engine. */
struct EngineReply
{
    /** The HTTP status code; 0 when there was no usable answer. */
    int status = 0;

    /** The body as JSON; void when there was none or it is not valid JSON. */
    juce::var json;
};

namespace vd
{
/** One HTTP/1.0 request to the engine on 127.0.0.1 and its answer, read until the engine
    closes the connection. The answer may take at most timeoutMs of silence, twice timeoutMs
    in all and 64 MiB beyond its header; past any of these, or when the calling thread is
    told to exit, the exchange fails with status 0. */
EngineReply engineRequest (int port,
                           const juce::String& method,
                           const juce::String& path,
                           const juce::String& body,
                           int timeoutMs);
}
