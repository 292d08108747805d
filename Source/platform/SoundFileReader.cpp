/*
 * Decodes sound files through libsndfile behind JUCE's reader interface. openSoundFile opens the
 * descriptor and hands it to a reader, whose open lets libsndfile parse the header through the
 * Source callbacks and refuses a format other than the wanted one. Each readSamples call then
 * decodes interleaved floats block by block and spreads them over the destination channels.
 * Decoded samples raise the byte budget that the read callback checks, so decoding and file access
 * share the state in Source.
 */
#include "platform/SoundFileReader.h"

#include "platform/FileSystem.h"

#include <sndfile.h>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace vd
{
namespace
{
    // What a decoder may read before it has given a single frame (headers, tags, cover
    // pictures of many megabytes), and per sample it has given: no format here needs more
    // than a 64-bit sample's bytes.
    constexpr juce::int64 headerBytes = 32 << 20;
    constexpr juce::int64 bytesPerSampleGiven = 8;

    // The frames converted at a time, whatever the channel count.
    constexpr int samplesPerBlock = 16384;

    // The file as libsndfile reads it: a descriptor, and a budget of bytes that grows with
    // the frames decoded, so that a file of padding or garbage ends the decoding early
    // instead of being searched through to its end.
    struct Source
    {
        int descriptor = -1;
        juce::int64 size = 0;
        juce::int64 position = 0;
        juce::int64 bytesRead = 0;
        juce::int64 samplesGiven = 0;

        // After 16384 samples given, the limit is headerBytes plus 131072 bytes. Padding adds to
        // bytesRead but not to samplesGiven, so it uses the allowance up.
        bool overBudget() const { return bytesRead > headerBytes + samplesGiven * bytesPerSampleGiven; }

        static Source& of (void* data) { return *static_cast<Source*> (data); }

        static sf_count_t length (void* data) { return of (data).size; }
        static sf_count_t tell (void* data)   { return of (data).position; }

        // Keeps the position within 0 and size: in a file of 100 bytes, SEEK_END with -10 gives 90
        // and with +10 gives 100. The result is where the position really ended up, not where it
        // was asked to go.
        static sf_count_t seek (sf_count_t offset, int whence, void* data)
        {
            auto& source = of (data);
            const auto base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? source.size : 0;
            source.position = juce::jlimit ((juce::int64) 0, source.size, base + (juce::int64) offset);
            return source.position;
        }

        // Gives 0 at the end of the file, on an error and once the budget is spent, so libsndfile
        // sees all three as an end of data. The budget is checked before the read, so the last one
        // may overshoot it by up to count bytes.
        static sf_count_t read (void* destination, sf_count_t count, void* data)
        {
            auto& source = of (data);

            if (count <= 0 || source.overBudget())
                return 0;

            for (;;)
            {
                // Reads at the position kept in Source, leaving the descriptor's own offset out of
                // it. Fewer bytes than asked for may come back, and only those are counted.
                const auto got = ::pread (source.descriptor, destination, (size_t) count, (off_t) source.position);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                    return 0;

                source.position += got;
                source.bytesRead += got;
                return got;
            }
        }

        static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
    };

    // Goes by what libsndfile found in the file, not by its name. For Ogg the codec counts too, so
    // an Ogg file that holds something other than Vorbis is refused.
    bool isFormat (const SF_INFO& info, SoundFileFormat wanted)
    {
        const auto major = info.format & SF_FORMAT_TYPEMASK;
        const auto minor = info.format & SF_FORMAT_SUBMASK;
        const auto isAiff = major == SF_FORMAT_AIFF;
        const auto isFlac = major == SF_FORMAT_FLAC;
        const auto isVorbis = major == SF_FORMAT_OGG && minor == SF_FORMAT_VORBIS;
        const auto isMp3 = major == SF_FORMAT_MPEG;

        switch (wanted)
        {
            case SoundFileFormat::aiff:       return isAiff;
            case SoundFileFormat::flac:       return isFlac;
            case SoundFileFormat::oggVorbis:  return isVorbis;
            case SoundFileFormat::mp3:        return isMp3;
            case SoundFileFormat::anyOfThese: return isAiff || isFlac || isVorbis || isMp3;
        }

        return false;
    }

    class SoundFileReader final : public juce::AudioFormatReader
    {
    public:
        // The base class gets no stream, since all reading goes through source.
        explicit SoundFileReader (const juce::String& formatName) : juce::AudioFormatReader (nullptr, formatName) {}

        ~SoundFileReader() override
        {
            // The decoder is closed before the descriptor that its callbacks read from.
            if (sound != nullptr)
                sf_close (sound);

            if (source.descriptor >= 0)
                ::close (source.descriptor);
        }

        bool open (int descriptor, juce::int64 size, SoundFileFormat format)
        {
            // From here on the reader owns the descriptor: when open fails, the destructor still
            // closes it.
            source.descriptor = descriptor;
            source.size = size;

            SF_VIRTUAL_IO io { Source::length, Source::seek, Source::read, Source::write, Source::tell };
            SF_INFO info {};
            // libsndfile keeps the address of source for its callbacks, so the reader must stay
            // where it is while sound is open.
            sound = sf_open_virtual (&io, SFM_READ, &info, &source);

            if (sound == nullptr || ! isFormat (info, format) || info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0)
                return false;

            sampleRate = info.samplerate;
            numChannels = (unsigned int) info.channels;
            lengthInSamples = (juce::int64) info.frames;
            bitsPerSample = 32;
            // With this set, the int pointers given to readSamples really point to floats, hence
            // the casts there and in spread.
            usesFloatingPointData = true;
            // Room for at least one whole frame, even with more channels than samplesPerBlock, so
            // framesPerBlock never comes to 0.
            interleaved.resize ((size_t) juce::jmax (samplesPerBlock, info.channels));
            return true;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // Silences the part of the request past lengthInSamples and lowers numSamples to what
            // is left to decode.
            clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples, lengthInSamples);

            if (numSamples <= 0)
                return true;

            // Reading on from the last call needs no seek. After a failed one, position is -1 and
            // matches no valid start, so the next call tries again.
            if (startSampleInFile != position)
                position = sf_seek (sound, startSampleInFile, SEEK_SET) == startSampleInFile ? startSampleInFile : -1;

            // Stereo gives 16384 / 2 = 8192 frames a block, six channels 2730.
            const auto framesPerBlock = (int) interleaved.size() / (int) numChannels;

            while (numSamples > 0 && position >= 0)
            {
                const auto wanted = juce::jmin (numSamples, framesPerBlock);
                const auto got = (int) sf_readf_float (sound, interleaved.data(), wanted);

                if (got <= 0)
                    break;

                spread (destChannels, numDestChannels, startOffsetInDestBuffer, got);
                // Counts samples over all channels, not frames: 8192 stereo frames add 16384
                // samples and so 131072 bytes to the budget.
                source.samplesGiven += (juce::int64) got * numChannels;
                position += got;
                startOffsetInDestBuffer += got;
                numSamples -= got;
            }

            if (numSamples > 0)
            {
                // Decoding ended before the length the header claims: what follows is silence,
                // and the sound ends where the file really does.
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (destChannels[ch] != nullptr)
                        juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer, numSamples);

                // If the header claims 1000 frames and decoding ends at 600, later calls find the
                // length 600 and silence the rest without decoding. A failed seek says nothing
                // about the length and leaves it alone.
                if (position >= 0)
                    lengthInSamples = juce::jmin (lengthInSamples, position);
            }

            return true;
        }

    private:
        // Picks each channel out of the interleaved block: with two channels, channel 1 takes
        // entries 1, 3, 5 and so on. Null destinations are skipped, file channels without a
        // destination are dropped, and destinations beyond the file's channels are silenced.
        void spread (int* const* destChannels, int numDestChannels, int offset, int frames)
        {
            const auto channels = (int) numChannels;

            for (int ch = 0; ch < juce::jmin (numDestChannels, channels); ++ch)
            {
                if (destChannels[ch] == nullptr)
                    continue;

                auto* out = reinterpret_cast<float*> (destChannels[ch]) + offset;

                for (int i = 0; i < frames; ++i)
                    out[i] = interleaved[(size_t) (i * channels + ch)];
            }

            for (int ch = channels; ch < numDestChannels; ++ch)
                if (destChannels[ch] != nullptr)
                    juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + offset, frames);
        }

        Source source;
        SNDFILE* sound = nullptr;
        // Counts frames, unlike source.position, which counts bytes.
        juce::int64 position = 0;   // negative after a failed seek
        std::vector<float> interleaved;
    };

    juce::String formatName (SoundFileFormat format)
    {
        switch (format)
        {
            case SoundFileFormat::aiff:       return "AIFF file";
            case SoundFileFormat::flac:       return "FLAC file";
            case SoundFileFormat::oggVorbis:  return "Ogg-Vorbis file";
            case SoundFileFormat::mp3:        return "MP3 file";
            case SoundFileFormat::anyOfThese: break;
        }

        return "Sound file";
    }
}

// Takes the extension with or without its dot and in any case, so ".AIF" and "aif" both give aiff.
// An unknown one gives an empty result.
std::optional<SoundFileFormat> soundFileFormatForExtension (const juce::String& extension)
{
    const auto name = extension.trimCharactersAtStart (".").toLowerCase();

    if (name == "aif" || name == "aiff" || name == "aifc")
        return SoundFileFormat::aiff;

    if (name == "flac")
        return SoundFileFormat::flac;

    if (name == "ogg")
        return SoundFileFormat::oggVorbis;

    if (name == "mp3")
        return SoundFileFormat::mp3;

    return {};
}

std::unique_ptr<juce::AudioFormatReader> openSoundFile (const juce::File& file, SoundFileFormat format, juce::int64 maxBytes)
{
    juce::int64 size = 0;
    const auto descriptor = openRegularFile (file, maxBytes, size);

    if (descriptor < 0)
        return {};

    auto reader = std::make_unique<SoundFileReader> (formatName (format));

    // On failure the reader goes out of scope here and closes the descriptor with it.
    if (! reader->open (descriptor, size, format))
        return {};

    return reader;
}
}
