/*
 * Runs a small TCP server on its own thread, so that a test can see how a client copes with a
 * given answer. The thread accepts one connection at a time, reads the request unless told not to,
 * then hands the socket to the script, and the connection closes when the script returns. The last
 * request is shared with the test's thread under a mutex. Waits are short polls so that the
 * destructor can stop the thread, and scripts that wait should check `stopping()` likewise.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>

namespace vdtest
{
/** A loopback peer that plays one scripted answer to every connection. */
class ScriptedPeer : private juce::Thread
{
public:
    using Script = std::function<void (juce::StreamingSocket&, ScriptedPeer&)>;

    /* Port 0 lets the system choose a free port. The listener is set up before the thread starts,
       so `port()` can be used as soon as the constructor returns. */
    explicit ScriptedPeer (Script scriptToPlay, bool readsRequestFirst = true)
        : juce::Thread ("scripted engine peer"), script (std::move (scriptToPlay)), readsRequest (readsRequestFirst)
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    /* The thread uses the members, so it has to end before they are destroyed. A script gets up to
       three seconds to notice and return. */
    ~ScriptedPeer() override
    {
        stopThread (3000);
    }

    int port() const { return listener.getBoundPort(); }

    /* Returns a copy, since the next connection replaces the request. It is empty until a request
       has been read, and stays so if `readsRequestFirst` is false. */
    juce::MemoryBlock received() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return request;
    }

    /** The path in the request line of the last request read. */
    juce::String receivedPath() const
    {
        /* "GET /a HTTP/1.1" gives "/a": the text between the first two spaces of the first line. */
        return received().toString().upToFirstOccurrenceOf ("\r\n", false, false)
                                     .fromFirstOccurrenceOf (" ", false, false)
                                     .upToFirstOccurrenceOf (" ", false, false);
    }

    bool stopping() const { return threadShouldExit(); }

    /** Sends every byte, without SIGPIPE when the client has gone. */
    static bool sendText (juce::StreamingSocket& socket, const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();)
        {
            const auto sent = ::send (socket.getRawSocketHandle(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);

            /* A full send buffer isn't a failure: wait up to a second for room, then retry from
               the same position. A timeout falls through and returns false. */
            if (sent < 0 && errno == EAGAIN && socket.waitUntilReady (false, 1000) == 1)
                continue;

            if (sent <= 0)
                return false;

            done += (size_t) sent;
        }

        return true;
    }

    /** Keeps the connection open until the client closes it. */
    void holdOpen (juce::StreamingSocket& socket) const
    {
        char byte;

        while (! stopping())
        {
            const auto ready = socket.waitUntilReady (true, 20);

            /* Readable with nothing to read means the client has closed. Bytes that do arrive are
               discarded. */
            if (ready < 0 || (ready == 1 && socket.read (&byte, 1, false) <= 0))
                return;
        }
    }

private:
    juce::StreamingSocket listener;
    Script script;
    bool readsRequest;
    mutable std::mutex lock;
    juce::MemoryBlock request;

    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            /* The request is stored before the script runs, so the script can call `received()` to
               choose its answer. */
            if (readsRequest)
                readRequest (*connection);

            script (*connection, *this);
        }
    }

    void readRequest (juce::StreamingSocket& socket)
    {
        juce::MemoryOutputStream bytes;
        char chunk[1024];

        while (! threadShouldExit())
        {
            /* The whole text is searched again after each read, because the blank line ending the
               headers can be split between two reads. */
            const auto text = bytes.toString();
            const auto headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd >= 0)
            {
                /* Without this header, matched in exactly this spelling, the length is 0 and the
                   request ends with its headers. With 60 bytes of headers and a length of 10,
                   reading goes on to 60 + 4 + 10 = 74 bytes. */
                const auto length = text.fromFirstOccurrenceOf ("Content-Length: ", false, false).getIntValue();

                if (bytes.getDataSize() >= (size_t) (text.substring (0, headerEnd).getNumBytesAsUTF8() + 4 + length))
                    break;
            }

            if (socket.waitUntilReady (true, 20) != 1)
                continue;

            const auto n = socket.read (chunk, sizeof (chunk), false);

            if (n <= 0)
                break;

            bytes.write (chunk, (size_t) n);
        }

        /* Locked only for the store, so `received()` never waits for a slow client. A request cut
           short by the client closing is stored as far as it came. */
        const std::lock_guard<std::mutex> guard (lock);
        request = bytes.getMemoryBlock();
    }
};
}
