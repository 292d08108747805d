#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vd
{
/** Whether a regular file (not a folder, FIFO or device) is at this path. */
bool isRegularFile (const juce::File& file);

/** The whole content of a regular file of at most maxBytes bytes, or nothing. At most
    maxBytes + 1 bytes are read and the file is opened without blocking, so a FIFO or a
    device behind the name can neither hang nor flood the caller. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);
}
