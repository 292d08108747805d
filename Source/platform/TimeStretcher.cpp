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
    // keeps clicks sharp and steady tones at their pitch; one thread (this runs on the
    // caller's thread); both channels stretched alike so that the stereo image stays put.
    constexpr RubberBandStretcher::Options baseOptions = RubberBandStretcher::OptionProcessOffline
                                                         | RubberBandStretcher::OptionEngineFiner
                                                         | RubberBandStretcher::OptionThreadingNever
                                                         | RubberBandStretcher::OptionChannelsTogether;

    /** Rates from which the engine is given a quarter of the rate. */
    constexpr double highRate = 88200.0;

    /** The rate Rubber Band sizes its windows for. At 88.2 kHz and above its windows are
        long enough to move clicks ahead of their beat by up to 19 ms at ratio 2.5; sized
        for a quarter of the rate they stay within 4 ms, with the same pitch. */
    double engineRate (double sampleRate)
    {
        return std::max (sampleRate >= highRate ? sampleRate / 4.0 : sampleRate, 8000.0);
    }

    /** The short window for transients, and at high rates (where the standard one costs too
        much for a preview to sound at once); the standard window for tones below them, which
        keeps their onsets closer to the beat. */
    RubberBandStretcher::Options optionsFor (TimeStretcher::Detail detail, double sampleRate)
    {
        const auto shortWindow = detail == TimeStretcher::Detail::transients || sampleRate >= highRate;
        return baseOptions | (shortWindow ? RubberBandStretcher::OptionWindowShort : RubberBandStretcher::OptionWindowStandard);
    }

    class RubberBandTimeStretcher final : public TimeStretcher
    {
    public:
        void begin (int channels, double sampleRate, int inputFrames, int outputFrames, Detail detail) override
        {
            const auto wantedChannels = std::max (channels, 1);
            const auto rate = (size_t) engineRate (sampleRate);
            const auto options = optionsFor (detail, sampleRate);
            const auto ratio = inputFrames > 0 ? (double) outputFrames / (double) inputFrames : 1.0;
            outputLeft = std::max (outputFrames, 0);
            finished = false;

            // One made for the same shape is reset rather than made again: slices of a loop
            // are many short stretches.
            if (stretcher != nullptr && wantedChannels == numChannels && rate == engineSampleRate && options == engineOptions)
            {
                stretcher->reset();
                stretcher->setTimeRatio (ratio);
            }
            else
            {
                numChannels = wantedChannels;
                engineSampleRate = rate;
                engineOptions = options;
                stretcher = std::make_unique<RubberBandStretcher> (rate, (size_t) numChannels, options, ratio, 1.0);
                stretcher->setMaxProcessSize ((size_t) maxBlockFrames);
            }

            stretcher->setExpectedInputDuration ((size_t) std::max (inputFrames, 0));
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
        size_t engineSampleRate = 0;
        RubberBandStretcher::Options engineOptions = 0;
        int outputLeft = 0;
        bool finished = false;
    };
}

std::unique_ptr<TimeStretcher> createTimeStretcher()
{
    return std::make_unique<RubberBandTimeStretcher>();
}
}
