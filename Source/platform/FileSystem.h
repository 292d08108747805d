#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vd
{
/** The whole content of a file that is a regular file (a link to one counts) of at most
    maxBytes bytes. At most maxBytes + 1 bytes are ever read, and the file is opened without
    blocking, so a FIFO or a device behind the name neither hangs nor floods the caller. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

/** readRegularFile as text: UTF-8, or UTF-16 when the file starts with its byte-order mark. */
std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes);

/** What identifies one version of a file: device, inode, size and last-write time to the
    nanosecond. A file replaced through a temporary file gets a new inode; one rewritten in
    place within the same second still differs in its nanoseconds or its size. */
struct FileStamp
{
    bool exists = false;
    juce::int64 device = 0, inode = 0, size = 0, modifiedNanoseconds = 0;

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};

/** The stamp of the file a path names (links followed); exists is false when there is none. */
FileStamp fileStamp (const juce::File& file);

/** Whether two paths name the same place. Linux file systems are case-sensitive, so the full
    paths are compared exactly. */
bool samePath (const juce::File& a, const juce::File& b);
}
