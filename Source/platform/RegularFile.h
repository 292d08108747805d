#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vd
{
/** What tells one version of a file from another: modification time to the nanosecond,
    size and inode. Two stamps are equal when nothing about the file changed. */
struct FileStamp
{
    bool exists = false;
    bool isRegular = false;
    juce::int64 modifiedNs = 0;
    juce::int64 size = 0;
    juce::uint64 inode = 0;

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};

/** The stamp of the file a path names, following links; exists is false when there is none. */
FileStamp fileStampOf (const juce::File& file);

/** The path with every link resolved (realpath), or nothing when it does not exist or a
    link on the way cannot be resolved. */
std::optional<juce::String> resolvedPathOf (const juce::String& path);

/** The text of a regular file of at most maxBytes bytes, or nothing. Never blocks on a FIFO
    or a device, and reads at most maxBytes + 1 bytes whatever the file claims to hold. */
std::optional<juce::String> readRegularTextFile (const juce::File& file, juce::int64 maxBytes);
}
