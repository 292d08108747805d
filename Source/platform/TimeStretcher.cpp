#include "platform/TimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vd
{
namespace
{
    using RubberBand::RubberBandStretcher;

    // Rubber Band sizes its analysis window and frequency bands from a sample rate; the
    // configured block is taken as 120 ms of audio to give it one.
    constexpr double blockSeconds = 0.12;
    constexpr double lowestEngineRate = 8000.0;

    // Frames handed to Rubber Band per call, so that it never holds the whole sound.
    constexpr int chunkFrames = 16384;

    // Offline mode with its own alignment; the finer engine, which keeps transients within
    // a few milliseconds of their place and steady tones at their pitch, with its short
    // window (about three times faster, and tighter on drums); one thread (this runs on the
    // caller's thread); both channels stretched alike so that the stereo image stays put.
    constexpr RubberBandStretcher::Options stretchOptions = RubberBandStretcher::OptionProcessOffline
                                                            | RubberBandStretcher::OptionEngineFiner
                                                            | RubberBandStretcher::OptionWindowShort
                                                            | RubberBandStretcher::OptionThreadingNever
                                                            | RubberBandStretcher::OptionChannelsTogether;

    /** Per-channel frames with a write position. */
    struct Frames
    {
        std::vector<std::vector<float>> channels;

        void resize (int numChannels, int frames)
        {
            channels.assign ((size_t) numChannels, std::vector<float> ((size_t) frames));
        }

        int size() const { return channels.empty() ? 0 : (int) channels.front().size(); }

        std::vector<float*> pointers()
        {
            std::vector<float*> result;

            for (auto& channel : channels)
                result.push_back (channel.data());

            return result;
        }
    };

    /** Calls feed (pointers, frames, final) for consecutive chunks of the seek frames and then
        of the input, which read writes into a chunk-sized buffer. */
    template <typename Feed>
    void feedChunks (const Frames& seek, const TimeStretcher::InputReader& read, int inputFrames, Feed&& feed)
    {
        const auto numChannels = seek.channels.size();
        std::vector<const float*> pointers (numChannels);
        Frames chunk;
        chunk.resize ((int) numChannels, std::min (chunkFrames, inputFrames));
        const auto chunkPointers = chunk.pointers();

        const auto seekFrames = seek.size();
        const auto total = seekFrames + inputFrames;

        for (int start = 0; start < total;)
        {
            const auto inSeek = start < seekFrames;
            const auto frames = std::min (chunkFrames, inSeek ? seekFrames - start : total - start);

            if (! inSeek)
                read (chunkPointers.data(), start - seekFrames, frames);

            for (size_t c = 0; c < numChannels; ++c)
                pointers[c] = inSeek ? seek.channels[c].data() + start : chunkPointers[c];

            start += frames;
            feed (pointers.data(), (size_t) frames, start >= total);
        }
    }

    /** A reader of per-channel arrays. */
    TimeStretcher::InputReader readerOf (const float* const* inputs, int numChannels)
    {
        return [inputs, numChannels] (float* const* destinations, int start, int frames)
        {
            for (int c = 0; c < numChannels; ++c)
                std::copy (inputs[c] + start, inputs[c] + start + frames, destinations[c]);
        };
    }
}

struct TimeStretcher::State
{
    int channels = 0;
    int block = 0;
    Frames seek;
    Frames tail;
};

TimeStretcher::TimeStretcher() : state (std::make_unique<State>()) {}
TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::configure (int channels, int blockSamples, int)
{
    *state = State();
    state->channels = std::max (channels, 0);
    state->block = std::max (blockSamples, 1);
}

int TimeStretcher::inputLatency() const { return state->block / 2; }
int TimeStretcher::outputLatency() const { return state->block - state->block / 2; }

void TimeStretcher::outputSeek (const float* const* inputs, int inputLength)
{
    outputSeek (readerOf (inputs, state->channels), inputLength);
}

void TimeStretcher::outputSeek (const InputReader& read, int inputLength)
{
    state->seek.resize (state->channels, std::max (inputLength, 0));

    if (state->seek.size() > 0)
        read (state->seek.pointers().data(), 0, state->seek.size());
}

void TimeStretcher::process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples)
{
    process (readerOf (inputs, state->channels), inputSamples, outputs, outputSamples);
}

void TimeStretcher::process (const InputReader& read, int inputSamples, float* const* outputs, int outputSamples)
{
    const auto numChannels = state->channels;
    const auto wanted = std::max (outputSamples, 0);
    const auto given = std::max (inputSamples, 0);
    int written = 0;
    int tailWritten = 0;
    state->tail.resize (numChannels, 0);

    if (numChannels > 0 && given > 0 && wanted > 0)
    {
        const auto totalIn = state->seek.size() + given;
        const auto timeRatio = (double) wanted / (double) given;
        RubberBandStretcher stretcher ((size_t) std::max (lowestEngineRate, state->block / blockSeconds), (size_t) numChannels,
                                       stretchOptions, timeRatio, 1.0);
        stretcher.setExpectedInputDuration ((size_t) totalIn);
        stretcher.setMaxProcessSize ((size_t) chunkFrames);
        state->tail.resize (numChannels, std::max ((int) std::llround (totalIn * timeRatio) - wanted, 0));

        std::vector<float*> pointers ((size_t) numChannels);
        std::vector<float> discard;

        // Output goes to the caller until it has its frames, then into the tail; anything
        // beyond the expected length is dropped.
        const auto collect = [&]
        {
            for (auto available = stretcher.available(); available > 0; available = stretcher.available())
            {
                const auto toCaller = written < wanted;
                const auto room = toCaller ? wanted - written : state->tail.size() - tailWritten;
                const auto frames = room > 0 ? std::min (available, room) : available;

                if (room <= 0)
                    discard.resize ((size_t) frames);

                for (int c = 0; c < numChannels; ++c)
                    pointers[(size_t) c] = room <= 0 ? discard.data()
                                         : toCaller ? outputs[c] + written
                                                    : state->tail.channels[(size_t) c].data() + tailWritten;

                const auto got = (int) stretcher.retrieve (pointers.data(), (size_t) frames);

                if (room > 0)
                    (toCaller ? written : tailWritten) += got;
            }
        };

        feedChunks (state->seek, read, given, [&] (const float* const* p, size_t n, bool final) { stretcher.study (p, n, final); });
        feedChunks (state->seek, read, given, [&] (const float* const* p, size_t n, bool final)
        {
            stretcher.process (p, n, final);
            collect();
        });
    }

    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (outputs[c] + written, outputs[c] + wanted, 0.0f);
        state->tail.channels[(size_t) c].resize ((size_t) tailWritten);
    }

    state->seek.resize (numChannels, 0);
}

void TimeStretcher::flush (float* const* outputs, int outputSamples, float)
{
    const auto wanted = std::max (outputSamples, 0);
    const auto fromTail = std::min (wanted, state->tail.size());

    for (int c = 0; c < state->channels; ++c)
    {
        const auto& tail = state->tail.channels[(size_t) c];
        std::copy (tail.begin(), tail.begin() + fromTail, outputs[c]);
        std::fill (outputs[c] + fromTail, outputs[c] + wanted, 0.0f);
    }

    state->tail.resize (state->channels, 0);
}
}
