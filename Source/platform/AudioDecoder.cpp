/*
 * Decodes one audio stream of a compressed file with FFmpeg and writes it as a float WAV, frame by
 * frame, so the whole track is never held in memory. Packets go from the demuxer through the
 * decoder to a writer, which sets itself up from the first frame and writes a provisional header
 * with a zero length. Once the decoder is drained, the writer goes back and puts the real length
 * into the header. Failures travel up as false with a text in error, and the outermost function
 * then deletes the partial file.
 */
#include "platform/AudioDecoder.h"
#include "engine/DecodeCache.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vd
{
namespace
{
    // WAV keeps its sizes in 32-bit fields, so the data stops at 4026531840 bytes, which leaves
    // room below 2^32 for the header. For stereo float at 48000 Hz, 384000 bytes a second, that is
    // about 2 hours 54 minutes.
    constexpr juce::uint64 maximumDataBytes = 0xF0000000ull;

    juce::String withCode (const char* text, int code)
    {
        return juce::String (text) + " (" + juce::String (code) + ")";
    }

    // This and the four owners below free their FFmpeg object on every return path. The FFmpeg
    // free functions take the address of the pointer and accept a null in it, so an owner that was
    // never filled is destroyed without effect.
    struct FormatContext
    {
        AVFormatContext* context = nullptr;
        ~FormatContext() { avformat_close_input (&context); }
    };

    struct CodecContext
    {
        AVCodecContext* context = nullptr;
        ~CodecContext() { avcodec_free_context (&context); }
    };

    struct Resampler
    {
        SwrContext* context = nullptr;
        ~Resampler() { swr_free (&context); }
    };

    // One packet serves the whole decode: it is filled, used and unreferenced in each round of the
    // loop, and only its shell lives until the end. Frame works the same way.
    struct Packet
    {
        AVPacket* packet = av_packet_alloc();
        ~Packet() { av_packet_free (&packet); }
    };

    struct Frame
    {
        AVFrame* frame = av_frame_alloc();
        ~Frame() { av_frame_free (&frame); }
    };

    // Streams a decoder's frames into the target file as interleaved float.
    class WavStreamWriter
    {
    public:
        explicit WavStreamWriter (juce::FileOutputStream& s) : stream (s) {}

        // Sets up the resampler on the first call, then converts the frame and appends it. The
        // caller keeps ownership of the frame.
        bool write (AVFrame* frame, juce::String& error)
        {
            if (resampler.context == nullptr && ! start (frame, error))
                return false;

            // The header already on disk and the resampler both hold the first frame's format, so
            // a later change of channel count or rate can't be represented and ends the decode.
            if (frame->ch_layout.nb_channels != channels || frame->sample_rate != rate)
            {
                error = "The audio format changes inside this file";
                return false;
            }

            // Input and output rates are equal, so a frame gives at most as many samples as it
            // holds: 1024 stereo samples need 2048 floats. The buffer is kept between calls to
            // save allocations.
            converted.resize ((size_t) frame->nb_samples * (size_t) channels);
            auto* out = reinterpret_cast<uint8_t*> (converted.data());
            const auto frames = swr_convert (resampler.context, &out, frame->nb_samples,
                                             (const uint8_t**) frame->extended_data, frame->nb_samples);

            if (frames < 0)
            {
                error = withCode ("Can't decode the audio in this file", frames);
                return false;
            }

            const auto bytes = (size_t) frames * (size_t) channels * sizeof (float);

            if (! stream.write (converted.data(), bytes))
            {
                error = "Couldn't write the decoded track (is the disk full?)";
                return false;
            }

            dataBytes += bytes;

            // Tested after the write, so the file may pass the limit by one frame before the
            // failure makes decodeToFloatWav delete it.
            if (dataBytes > maximumDataBytes)
            {
                error = "The track is too long";
                return false;
            }

            return true;
        }

        // Call once, after the last write. A zero count also covers a writer that never saw a
        // frame, so channels and rate are known to be set when the header is built.
        bool finish (juce::String& error)
        {
            if (dataBytes == 0)
            {
                error = "There's no audio in this file";
                return false;
            }

            // Overwrites the provisional header in place, which relies on floatWavHeader giving
            // the same number of bytes for every data length.
            const auto header = floatWavHeader ((juce::uint32) channels, (juce::uint32) rate, dataBytes);
            stream.flush();

            if (! stream.setPosition (0) || ! stream.write (header.data(), header.size()))
            {
                error = "Couldn't write the decoded track (is the disk full?)";
                return false;
            }

            // The stream buffers its writes, so a full disk may show only now; the status has to
            // be read after this flush.
            stream.flush();

            if (stream.getStatus().failed())
            {
                error = "Couldn't write the decoded track (is the disk full?)";
                return false;
            }

            return true;
        }

    private:
        // The output format is taken from the first decoded frame.
        bool start (AVFrame* frame, juce::String& error)
        {
            channels = frame->ch_layout.nb_channels;
            rate = frame->sample_rate;

            // Bounds the values before they size buffers and go into the header.
            if (channels < 1 || channels > 8 || rate < 8000 || rate > 384000)
            {
                error = withCode ("Can't decode the audio in this file", 0);
                return false;
            }

            // Layout and rate are the same on both sides: only the sample format changes, for
            // example from one plane per channel to interleaved float.
            const auto result = swr_alloc_set_opts2 (&resampler.context, &frame->ch_layout, AV_SAMPLE_FMT_FLT, rate,
                                                     &frame->ch_layout, (AVSampleFormat) frame->format, rate, 0, nullptr);

            if (result < 0 || swr_init (resampler.context) < 0)
            {
                error = withCode ("Can't decode the audio in this file", result);
                return false;
            }

            const auto header = floatWavHeader ((juce::uint32) channels, (juce::uint32) rate, 0);

            if (! stream.write (header.data(), header.size()))
            {
                error = "Couldn't write the decoded track (is the disk full?)";
                return false;
            }

            return true;
        }

        juce::FileOutputStream& stream;
        Resampler resampler;
        std::vector<float> converted;
        int channels = 0;
        int rate = 0;
        juce::uint64 dataBytes = 0;
    };

    // Opens the container and fills in its stream details. The context lands in format, whose
    // destructor closes it, also after a failure in the second step.
    bool openInput (const juce::File& source, FormatContext& format, juce::String& error)
    {
        // Local files only, and only the demuxers of the compressed inputs.
        AVDictionary* options = nullptr;
        av_dict_set (&options, "protocol_whitelist", "file", 0);
        av_dict_set (&options, "format_whitelist", "mov,mp4,m4a,aac,caf", 0);

        // The explicit prefix makes FFmpeg take the rest as a path; a name with a colon in it
        // could otherwise be read as a protocol.
        const auto url = "file:" + source.getFullPathName();
        auto result = avformat_open_input (&format.context, url.toRawUTF8(), nullptr, &options);
        // Opening leaves the options it did not use in the dictionary, which still belongs to this
        // function.
        av_dict_free (&options);

        // Some containers say too little in their headers, so this reads ahead to complete the
        // codec parameters that openDecoder copies.
        if (result >= 0)
            result = avformat_find_stream_info (format.context, nullptr);

        if (result < 0)
        {
            error = withCode ("Can't open this file", result);
            return false;
        }

        return true;
    }

    // Takes the lowest index with audio, so a cover picture or a video track ahead of it is passed
    // over. Gives -1 when there is none.
    int firstAudioStream (AVFormatContext* format)
    {
        for (unsigned int i = 0; i < format->nb_streams; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                return (int) i;

        return -1;
    }

    bool openDecoder (AVStream* stream, CodecContext& codec, juce::String& error)
    {
        const auto* decoder = avcodec_find_decoder (stream->codecpar->codec_id);
        codec.context = avcodec_alloc_context3 (decoder);

        // A missing decoder and a failed allocation share one error code, and the steps after this
        // run only while result is not negative.
        auto result = decoder != nullptr && codec.context != nullptr ? 0 : AVERROR_DECODER_NOT_FOUND;

        if (result == 0)
            result = avcodec_parameters_to_context (codec.context, stream->codecpar);

        if (result >= 0)
            result = avcodec_open2 (codec.context, decoder, nullptr);

        if (result < 0)
        {
            error = withCode ("Can't decode the audio in this file", result);
            return false;
        }

        return true;
    }

    // Sends one packet (null to drain) and writes every frame the decoder gives back.
    bool decodePacket (AVCodecContext* codec, AVPacket* packet, AVFrame* frame, WavStreamWriter& writer, juce::String& error)
    {
        // A packet may yield no frame, one or several. Each call empties the decoder before
        // returning, so it has room for the next packet. End of file from the send means it was
        // already draining, which is no failure.
        if (const auto sent = avcodec_send_packet (codec, packet); sent < 0 && sent != AVERROR_EOF)
        {
            error = withCode ("Stopped decoding this file", sent);
            return false;
        }

        for (;;)
        {
            const auto received = avcodec_receive_frame (codec, frame);

            // EAGAIN means the decoder wants another packet, end of file that draining is
            // complete: both end this packet normally.
            if (received == AVERROR (EAGAIN) || received == AVERROR_EOF)
                return true;

            if (received < 0)
            {
                error = withCode ("Stopped decoding this file", received);
                return false;
            }

            const auto written = writer.write (frame, error);
            // Releases the frame's buffers before the result is looked at, so a failed write lets
            // go of them too.
            av_frame_unref (frame);

            if (! written)
                return false;
        }
    }

    bool decodeStream (const juce::File& source, juce::FileOutputStream& stream, juce::String& error)
    {
        FormatContext format;

        if (! openInput (source, format, error))
            return false;

        const auto streamIndex = firstAudioStream (format.context);

        if (streamIndex < 0)
        {
            error = "There's no audio in this file";
            return false;
        }

        CodecContext codec;

        if (! openDecoder (format.context->streams[streamIndex], codec, error))
            return false;

        WavStreamWriter writer (stream);
        Packet packet;
        Frame frame;

        for (;;)
        {
            // Asked once per packet, so a stop request takes effect within one packet's work.
            if (juce::Thread::currentThreadShouldExit())
            {
                error = "The decode was stopped";
                return false;
            }

            const auto read = av_read_frame (format.context, packet.packet);

            if (read == AVERROR_EOF)
                break;

            if (read < 0)
            {
                error = withCode ("Stopped decoding this file", read);
                return false;
            }

            // Packets of other streams count as handled without reaching the decoder, and every
            // packet is unreferenced before the result is tested.
            const auto ok = packet.packet->stream_index != streamIndex
                         || decodePacket (codec.context, packet.packet, frame.frame, writer, error);
            av_packet_unref (packet.packet);

            if (! ok)
                return false;
        }

        // Decoders can hold frames back, so a null packet fetches the last ones. The header gets
        // its length only when that worked.
        return decodePacket (codec.context, nullptr, frame.frame, writer, error) && writer.finish (error);
    }
}

bool decodeToFloatWav (const juce::File& source, const juce::File& target, juce::String& error)
{
    // The inner block closes the stream before the file is deleted or the caller opens it.
    bool decoded = false;
    {
        juce::FileOutputStream stream (target);

        // JUCE opens an existing file for appending, so the position is moved to the start and the
        // old content cut off first.
        if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk())
        {
            error = "Couldn't write the decoded track";
            return false;
        }

        decoded = decodeStream (source, stream, error);
    }

    if (! decoded)
        target.deleteFile();

    return decoded;
}
}
