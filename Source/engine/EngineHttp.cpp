#include "engine/EngineHttp.h"

#include "packs/SafeJson.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>
#include <limits>
#include <optional>

namespace vd
{
namespace
{
    constexpr size_t maxBodyBytes = 64 * 1024 * 1024;
    constexpr int readWaitMs = 100;
    constexpr int readChunkBytes = 8192;
    constexpr char headerEndMark[] = "\r\n\r\n";
    // Leaves out the terminating null, which sizeof would count.
    constexpr size_t headerEndLength = 4;

    juce::MemoryBlock requestBytes (const juce::String& method, const juce::String& path, const juce::String& body)
    {
        // Content-Length counts bytes, not characters: "é" adds 2.
        const auto bodyBytes = body.getNumBytesAsUTF8();
        // With HTTP/1.0 the server closes the connection after its answer, and readAnswer takes
        // that as the end; it doesn't read the answer's own length.
        const auto header = method + " " + path + " HTTP/1.0\r\n"
                            "Host: 127.0.0.1\r\n"
                            "Content-Type: application/json\r\n"
                            "Content-Length: " + juce::String ((juce::uint64) bodyBytes) + "\r\n\r\n";

        juce::MemoryBlock block;
        block.append (header.toRawUTF8(), header.getNumBytesAsUTF8());
        block.append (body.toRawUTF8(), bodyBytes);
        return block;
    }

    /** One write of the whole block, given up after timeoutMs; a peer that has gone away
        must not raise SIGPIPE. */
    bool sendInOneWrite (juce::StreamingSocket& socket, const juce::MemoryBlock& block, int timeoutMs)
    {
        // 1500 ms becomes 1 s and 500000 µs.
        const timeval limit { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        ::setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof (limit));

        const auto sent = ::send (socket.getRawSocketHandle(), block.getData(), block.getSize(), MSG_NOSIGNAL);
        // A partial write counts as a failure. The sign is checked first, because -1 cast to
        // size_t would be a huge number.
        return sent >= 0 && (size_t) sent == block.getSize();
    }

    std::optional<size_t> findHeaderEnd (const char* data, size_t size, size_t from)
    {
        // Adding to i instead of subtracting from size keeps data shorter than the mark from
        // wrapping below zero.
        for (auto i = from; i + headerEndLength <= size; ++i)
            if (std::memcmp (data + i, headerEndMark, headerEndLength) == 0)
                return i;

        return {};
    }

    /** The received answer, or nothing when it timed out, grew too large or the thread must exit. */
    std::optional<juce::MemoryBlock> readAnswer (juce::StreamingSocket& socket, int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();
        const auto elapsed = [start] { return (juce::int64) (juce::Time::getMillisecondCounter() - start); };
        // For a timeout of 3000 ms, an answer that keeps arriving may take up to about 6000 ms.
        const auto overallLimit = 2 * (juce::int64) timeoutMs;

        juce::MemoryOutputStream answer (256);
        std::optional<size_t> headerEnd;
        char chunk[readChunkBytes];

        while (socket.isConnected())
        {
            if (juce::Thread::currentThreadShouldExit() || elapsed() > overallLimit)
                return {};

            const auto ready = socket.waitUntilReady (true, readWaitMs);

            if (ready < 0)
                break;

            if (ready == 0)
            {
                // Measured from the start, not from the last byte: once the timeout has passed, a
                // single quiet wait of 100 ms ends the read.
                if (elapsed() > timeoutMs)
                    return {};

                continue;
            }

            const auto bytesRead = socket.read (chunk, readChunkBytes, false);

            // Zero bytes means the peer has closed the connection, the normal end of an answer.
            if (bytesRead <= 0)
                break;

            // Steps back three bytes, as the mark may be split between two chunks: with 100 bytes
            // held, the search starts at 97.
            const auto searchFrom = answer.getDataSize() >= headerEndLength ? answer.getDataSize() - (headerEndLength - 1) : 0;
            answer.write (chunk, (size_t) bytesRead);

            const auto* data = static_cast<const char*> (answer.getData());
            const auto size = answer.getDataSize();

            if (! headerEnd)
                headerEnd = findHeaderEnd (data, size, searchFrom);

            // Until the header ends, everything received counts towards the limit, so an endless
            // header is stopped too.
            const auto beyondHeader = headerEnd ? size - (*headerEnd + headerEndLength) : size;

            if (beyondHeader > maxBodyBytes)
                return {};
        }

        // Holds whatever arrived before the connection ended; parseAnswer turns it down if the
        // header is incomplete.
        return answer.getMemoryBlock();
    }

    int statusCode (const char* data, size_t headerEnd)
    {
        // The two extra bytes are the first line break of the mark, so the status line has an end
        // even when no header lines follow it.
        const std::string header (data, headerEnd + 2);
        const auto statusLine = header.substr (0, header.find ("\r\n"));
        const auto space = statusLine.find (' ');

        if (space == std::string::npos)
            return 0;

        // Reading stops at the first character that isn't a digit: "HTTP/1.0 200 OK" gives 200,
        // and text without a number gives 0.
        const auto code = std::strtol (statusLine.c_str() + space + 1, nullptr, 10);
        // Clamped before the cast, since long can be wider than int.
        return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), code);
    }

    EngineReply parseAnswer (const juce::MemoryBlock& answer)
    {
        const auto* data = static_cast<const char*> (answer.getData());
        const auto headerEnd = findHeaderEnd (data, answer.getSize(), 0);

        if (! headerEnd)
            return {};

        const auto bodyStart = *headerEnd + headerEndLength;
        EngineReply reply;
        reply.status = statusCode (data, *headerEnd);
        // The body is passed with its length, as the received bytes have no terminating null.
        reply.json = parseJsonSafely (data + bodyStart, answer.getSize() - bodyStart);
        return reply;
    }
}

EngineReply engineRequest (int port,
                           const juce::String& method,
                           const juce::String& path,
                           const juce::String& body,
                           int timeoutMs)
{
    // Port 0 and other values outside the valid range end here, before a socket is opened.
    if (port < 1 || port > 65535)
        return {};

    juce::StreamingSocket socket;

    if (! socket.connect ("127.0.0.1", port, timeoutMs))
        return {};

    if (! sendInOneWrite (socket, requestBytes (method, path, body), timeoutMs))
        return {};

    const auto answer = readAnswer (socket, timeoutMs);
    socket.close();

    return answer ? parseAnswer (*answer) : EngineReply {};
}
}
