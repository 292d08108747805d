/*
 * Tells whether a path leads to a regular file, and reads such a file whole up to a byte limit,
 * judging type and size on the opened descriptor so that they belong to the very file being read.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vd
{
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (file.getFullPathName().isEmpty() || maxBytes < 0)
        return std::nullopt;

    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return std::nullopt;

    const auto closer = juce::ScopeGuard { [descriptor] { ::close (descriptor); } };

    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;

    juce::MemoryBlock content;
    char chunk[65536];

    for (;;)
    {
        // Asks for up to one byte past the limit: with maxBytes 10 and 10 bytes held, wanted is 1,
        // so a file that grew after fstat is told from one that ends there.
        const auto wanted = (size_t) juce::jmin ((juce::int64) sizeof (chunk), maxBytes + 1 - (juce::int64) content.getSize());
        const auto got = ::read (descriptor, chunk, wanted);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return std::nullopt;
        }

        if (got == 0)
            return content;

        content.append (chunk, (size_t) got);

        if ((juce::int64) content.getSize() > maxBytes)
            return std::nullopt;
    }
}
}
