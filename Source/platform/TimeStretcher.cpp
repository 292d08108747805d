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

    // Offline mode, which aligns its output with its input by itself; the finer engine, which
    // keeps clicks sharp and steady tones at their pitch, with its short window (faster,
    // and tighter on drums); one thread (this runs on the caller's thread); both channels
    // stretched alike so that the stereo image stays put.
    constexpr RubberBandStretcher::Options stretchOptions = RubberBandStretcher::OptionProcessOffline
                                                            | RubberBandStretcher::OptionEngineFiner
                                                            | RubberBandStretcher::OptionWindowShort
                                                            | RubberBandStretcher::OptionThreadingNever
                                                            | RubberBandStretcher::OptionChannelsTogether;

    /** The rate Rubber Band sizes its windows for. At 88.2 kHz and above its windows are
        long enough to move clicks ahead of their beat by up to 19 ms at ratio 2.5; sized
        for a quarter of the rate they stay within 4 ms, with the same pitch. */
    double engineRate (double sampleRate)
    {
        return std::max (sampleRate >= 88200.0 ? sampleRate / 4.0 : sampleRate, 8000.0);
    }

    class RubberBandTimeStretcher final : public TimeStretcher
    {
    public:
        void begin (int channels, double sampleRate, int inputFrames, int outputFrames) override
        {
            numChannels = std::max (channels, 1);
            outputLeft = std::max (outputFrames, 0);
            finished = false;
            const auto ratio = inputFrames > 0 ? (double) outputFrames / (double) inputFrames : 1.0;
            stretcher = std::make_unique<RubberBandStretcher> ((size_t) engineRate (sampleRate), (size_t) numChannels,
                                                               stretchOptions, ratio, 1.0);
            stretcher->setExpectedInputDuration ((size_t) std::max (inputFrames, 0));
            stretcher->setMaxProcessSize ((size_t) maxBlockFrames);
        }

        void process (const float* const* input, int frames, bool last) override
        {
            stretcher->process (input, (size_t) std::max (frames, 0), last);
            finished = finished || last;
        }

        int retrieve (float* const* output, int frames) override
        {
            const auto wanted = std::min (std::max (frames, 0), outputLeft);
            const auto available = stretcher->available();
            int got = 0;

            if (available > 0)
                got = (int) stretcher->retrieve (output, (size_t) std::min (wanted, available));
            else if (finished)
                got = fillSilence (output, wanted); // the last few frames of a rounded length

            outputLeft -= got;
            return got;
        }

    private:
        int fillSilence (float* const* output, int frames) const
        {
            for (int c = 0; c < numChannels; ++c)
                std::fill (output[c], output[c] + frames, 0.0f);

            return frames;
        }

        std::unique_ptr<RubberBandStretcher> stretcher;
        int numChannels = 1;
        int outputLeft = 0;
        bool finished = false;
    };
}

std::unique_ptr<TimeStretcher> createTimeStretcher()
{
    return std::make_unique<RubberBandTimeStretcher>();
}
}
