#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vd
{
namespace
{
    FileStamp stampFrom (const struct stat& info)
    {
        FileStamp stamp;
        stamp.exists = true;
        stamp.isRegular = S_ISREG (info.st_mode);
        stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
        stamp.size = (juce::int64) info.st_size;
        stamp.inode = (juce::uint64) info.st_ino;
        return stamp;
    }

    /** Reads until end of file or until limit bytes are in the block, starting with room for
        expected bytes and growing geometrically; false on a read error. */
    bool readUpTo (int descriptor, juce::MemoryBlock& block, size_t expected, size_t limit)
    {
        size_t used = 0;
        block.setSize (std::min (expected + 1, limit));

        while (used < limit)
        {
            if (used == block.getSize())
                block.setSize (std::min (limit, block.getSize() * 2));

            const auto got = ::read (descriptor, static_cast<char*> (block.getData()) + used, block.getSize() - used);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                return false;

            if (got == 0)
                break;

            used += (size_t) got;
        }

        block.setSize (used);
        return true;
    }
}

bool FileStamp::operator== (const FileStamp& other) const
{
    return exists == other.exists && isRegular == other.isRegular && modifiedNs == other.modifiedNs
        && size == other.size && inode == other.inode;
}

FileStamp fileStampOf (const juce::File& file)
{
    struct stat info;

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return stampFrom (info);
}

std::optional<juce::String> resolvedPathOf (const juce::String& path)
{
    char resolved[PATH_MAX];

    if (path.isEmpty() || ::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}

std::optional<juce::String> readRegularTextFile (const juce::File& file, juce::int64 maxBytes)
{
    if (file.getFullPathName().isEmpty() || maxBytes < 0)
        return {};

    // Non-blocking, so that opening a FIFO with no writer returns at once.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
        return {};

    struct stat info;
    juce::MemoryBlock block;
    const auto limit = (size_t) maxBytes + 1;
    const auto ok = ::fstat (descriptor, &info) == 0
                 && S_ISREG (info.st_mode)
                 && info.st_size <= maxBytes
                 && readUpTo (descriptor, block, (size_t) info.st_size, limit);
    ::close (descriptor);

    if (! ok || block.getSize() > (size_t) maxBytes)
        return {};

    juce::MemoryInputStream stream (block, false);
    return stream.readEntireStreamAsString();
}
}
