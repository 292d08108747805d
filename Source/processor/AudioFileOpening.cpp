#include "processor/AudioFileOpening.h"

#include "platform/FileSystem.h"
#include "platform/SoundFileReader.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace vd
{
namespace
{
    constexpr juce::uint32 fourCC (const char (&name)[5])
    {
        return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
             | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
    }

    // What a sound's copy reads and writes at a time.
    constexpr int copyBlockBytes = 1 << 20;

    // JUCE's WAV reader converts at most this many bytes at a time.
    constexpr juce::uint64 maxBytesPerFrame = 480 * 3 * 4;

    struct Chunk
    {
        juce::uint32 id = 0;
        juce::uint64 size = 0;
        juce::int64 start = 0;  // the first byte after the chunk's header
    };

    // The chunk header at the stream's position; false when fewer than eight bytes remain.
    bool readChunkHeader (juce::InputStream& input, juce::int64 end, Chunk& chunk)
    {
        if (end - input.getPosition() < 8)
            return false;

        chunk.id = (juce::uint32) input.readInt();
        chunk.size = (juce::uint32) input.readInt();
        chunk.start = input.getPosition();
        return true;
    }

    juce::uint32 readUInt32At (juce::InputStream& input, juce::int64 position)
    {
        input.setPosition (position);
        return (juce::uint32) input.readInt();
    }

    // A count of entries of entrySize bytes, after headerSize bytes, that the chunk holds.
    bool countFits (juce::InputStream& input, const Chunk& chunk, juce::int64 countOffset, juce::uint64 headerSize, juce::uint64 entrySize)
    {
        if (chunk.size < headerSize)
            return false;

        const juce::uint64 count = readUInt32At (input, chunk.start + countOffset);
        return count <= (chunk.size - headerSize) / entrySize;
    }

    // The labl, note and ltxt entries of a LIST chunk stay inside it and are long enough
    // for the fields read before their text.
    bool listEntriesFit (juce::InputStream& input, const Chunk& list)
    {
        if (list.size < 4)
            return false;

        const auto end = list.start + (juce::int64) list.size;
        input.setPosition (list.start + 4);
        Chunk entry;

        while (readChunkHeader (input, end, entry))
        {
            if (entry.size > (juce::uint64) (end - entry.start))
                return false;

            if ((entry.id == fourCC ("labl") || entry.id == fourCC ("note")) && entry.size < 4)
                return false;

            if (entry.id == fourCC ("ltxt") && entry.size < 20)
                return false;

            input.setPosition (entry.start + (juce::int64) (entry.size + (entry.size & 1)));
        }

        return true;
    }

    // Where a WAV file's frames end and which chunk names JUCE's reader must not see.
    struct WavLayout
    {
        juce::int64 framesHeld = -1;    // negative: not a WAV file
        std::vector<juce::int64> hiddenChunkIds;
    };

    // The file as JUCE's reader sees it: the hidden chunks' names read as "JUNK", which it
    // skips.
    class ChunkHidingStream final : public juce::InputStream
    {
    public:
        ChunkHidingStream (std::unique_ptr<juce::InputStream> sourceStream, std::vector<juce::int64> idPositions)
            : source (std::move (sourceStream)), hidden (std::move (idPositions)) {}

        juce::int64 getTotalLength() override        { return source->getTotalLength(); }
        bool isExhausted() override                   { return source->isExhausted(); }
        juce::int64 getPosition() override           { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destination, int maxBytes) override
        {
            const auto start = source->getPosition();
            const auto got = source->read (destination, maxBytes);

            for (const auto id : hidden)
                for (int i = 0; i < 4; ++i)
                    if (const auto at = id + i - start; at >= 0 && at < got)
                        static_cast<char*> (destination)[at] = "JUNK"[i];

            return got;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        std::vector<juce::int64> hidden;
    };

    bool chunkContentFits (juce::InputStream& input, const Chunk& chunk)
    {
        if (chunk.id == fourCC ("smpl"))
            return countFits (input, chunk, 28, 36, 24);

        if (chunk.id == fourCC ("cue "))
            return countFits (input, chunk, 0, 4, 24);

        if (chunk.id == fourCC ("inst") || chunk.id == fourCC ("INST"))
            return chunk.size >= 7;

        if (chunk.id == fourCC ("LIST"))
            return listEntriesFit (input, chunk);

        return true;
    }

    // Whether the WAV structure agrees with the file, as openAudioFile describes; other
    // files pass with framesHeld negative.
    bool checkWavStructure (juce::InputStream& input, WavLayout& layout)
    {
        auto& framesHeld = layout.framesHeld;
        const auto fileSize = input.getTotalLength();
        input.setPosition (0);

        if (fileSize < 12)
            return true;

        const auto riff = (juce::uint32) input.readInt();
        const auto riffSize = (juce::uint32) input.readInt();
        const auto wave = (juce::uint32) input.readInt();

        if ((riff != fourCC ("RIFF") && riff != fourCC ("RF64")) || wave != fourCC ("WAVE"))
            return true;

        // Chunks are looked for where JUCE looks for them, up to the end the RIFF header
        // gives; their sizes are checked against the file's real end.
        const auto walkEnd = riff == fourCC ("RIFF") ? juce::jmin (fileSize, (juce::int64) riffSize + 8) : fileSize;
        juce::uint64 rf64DataSize = 0;
        juce::uint64 bytesPerFrame = 0;
        Chunk chunk;

        while (input.getPosition() < walkEnd && readChunkHeader (input, fileSize, chunk))
        {
            const auto remaining = (juce::uint64) (fileSize - chunk.start);

            if (chunk.id == fourCC ("ds64"))
            {
                if (chunk.size < 28 || chunk.size > remaining)
                    return false;

                input.setPosition (chunk.start + 16);
                rf64DataSize = (juce::uint64) input.readInt64();
            }
            else if (chunk.id == fourCC ("fmt "))
            {
                // One format, of sample sizes JUCE converts, and frames that fit the block JUCE
                // reads at a time (a bigger frame would keep it reading nothing for ever).
                if (bytesPerFrame != 0 || chunk.size < 16 || chunk.size > remaining)
                    return false;

                input.setPosition (chunk.start + 2);
                const auto channels = (juce::uint16) input.readShort();
                input.setPosition (chunk.start + 14);
                const auto bits = (juce::uint16) input.readShort();
                bytesPerFrame = (juce::uint64) channels * bits / 8;

                if (channels == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) || bytesPerFrame > maxBytesPerFrame)
                    return false;
            }
            else if (chunk.id == fourCC ("data"))
            {
                // The data chunk may claim more than the file holds: only what is there is read.
                const auto claimed = riff == fourCC ("RF64") && rf64DataSize > 0 ? rf64DataSize : chunk.size;
                const auto held = juce::jmin (claimed, remaining);

                if (bytesPerFrame == 0)
                    return false;

                framesHeld = (juce::int64) (held / bytesPerFrame);

                if (claimed >= remaining)
                    break;

                chunk.size = claimed;
            }
            else if (chunk.size > remaining || ! chunkContentFits (input, chunk))
            {
                return false;
            }
            else if (chunk.id == fourCC ("axml") || chunk.id == fourCC ("iXML"))
            {
                layout.hiddenChunkIds.push_back (chunk.start - 8);
            }

            input.setPosition (chunk.start + (juce::int64) (chunk.size + (chunk.size & 1)));
        }

        return framesHeld >= 0;
    }
}

bool isOpenableSoundFile (const juce::File& file)
{
    return isRegularFile (file) && file.getSize() <= maxSoundFileBytes;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::AudioFormatManager& formats)
{
    // A file is read by the format its extension names, so that a damaged file never reaches
    // the readers of other formats; only a file of no known extension is tried with each.
    const auto extension = file.getFileExtension();

    if (const auto format = soundFileFormatForExtension (extension))
        return openSoundFile (file, *format, maxSoundFileBytes);

    if (! isOpenableSoundFile (file))
        return {};

    std::unique_ptr<juce::InputStream> stream (file.createInputStream());

    if (stream == nullptr)
        return {};

    WavLayout layout;

    if (! checkWavStructure (*stream, layout))
        return {};

    const auto framesHeld = layout.framesHeld;
    auto* wav = formats.findFormatForFileExtension (".wav");

    if (framesHeld < 0 && ! (wav != nullptr && wav->canHandleFile (file)))
        return openSoundFile (file, SoundFileFormat::anyOfThese, maxSoundFileBytes);

    if (wav == nullptr)
        return {};

    stream->setPosition (0);

    if (! layout.hiddenChunkIds.empty())
        stream = std::make_unique<ChunkHidingStream> (std::move (stream), std::move (layout.hiddenChunkIds));

    std::unique_ptr<juce::AudioFormatReader> reader (wav->createReaderFor (stream.release(), true));

    if (reader == nullptr || framesHeld < 0 || reader->lengthInSamples <= framesHeld)
        return reader;

    return std::make_unique<juce::AudioSubsectionReader> (reader.release(), 0, framesHeld, true);
}

bool copySoundFile (const juce::File& source, const juce::File& destination)
{
    juce::int64 size = 0;
    const auto descriptor = openRegularFile (source, maxSoundFileBytes, size);

    if (descriptor < 0)
        return false;

    juce::int64 copied = -1;

    if (destination.deleteFile())
    {
        juce::FileOutputStream out (destination, 1 << 16);
        juce::HeapBlock<char> block (copyBlockBytes);
        copied = out.openedOk() ? 0 : -1;

        // At most the size measured when the file was opened, plus one byte to see that it grew.
        while (copied >= 0 && copied <= size && ! juce::Thread::currentThreadShouldExit())
        {
            const auto got = ::read (descriptor, block.get(), (size_t) juce::jmin ((juce::int64) copyBlockBytes, size + 1 - copied));

            if (got < 0 && errno == EINTR)
                continue;

            if (got == 0)
                break;

            copied = got > 0 && out.write (block.get(), (size_t) got) ? copied + got : -1;
        }

        out.flush();

        if (out.getStatus().failed() || juce::Thread::currentThreadShouldExit())
            copied = -1;
    }

    ::close (descriptor);

    if (copied == size && destination.getSize() == size)
        return true;

    destination.deleteFile();
    return false;
}
}
