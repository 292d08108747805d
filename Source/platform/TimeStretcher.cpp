#include "platform/TimeStretcher.h"

#include "platform/GrainStretcher.h"
#include "platform/HalfBandFilter.h"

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

    /** Rates from which the engine is given a quarter of the rate, and the sound at half its
        rate: what lies above a quarter of the rate (22 kHz and up) is not heard, and the
        stretch costs less than half as much. That upper band is stretched by grains, which
        keeps its level (a bright hat's tail stays as loud). */
    constexpr double highRate = 88200.0;

    /** The hop of the grains of the upper band. */
    constexpr double grainHopSeconds = 0.002;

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
            halved = sampleRate >= highRate;
            const auto engineInput = halved ? (std::max (inputFrames, 0) + 1) / 2 : std::max (inputFrames, 0);
            const auto engineOutput = halved ? (std::max (outputFrames, 0) + 1) / 2 : std::max (outputFrames, 0);
            const auto ratio = engineInput > 0 ? (double) engineOutput / (double) engineInput : 1.0;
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
                halfRate.setSize (numChannels, maxBlockFrames);
                fullRate.setSize (numChannels, maxBlockFrames);
            }

            stretcher->setExpectedInputDuration ((size_t) engineInput);
            down.reset (numChannels, HalfBandFilter::Direction::halve);
            up.reset (numChannels, HalfBandFilter::Direction::twice);
            upperBand.reset (numChannels, HalfBandFilter::Direction::upperBand);
            grains.begin (numChannels, inputFrames, outputFrames, (int) std::lround (sampleRate * grainHopSeconds));
        }

        void process (const float* const* input, int frames, bool last) override
        {
            finished = finished || last;

            if (! halved)
            {
                stretcher->process (input, (size_t) std::max (frames, 0), last);
                return;
            }

            down.push (input, frames);
            upperBand.push (input, frames);

            if (last)
            {
                down.end();
                upperBand.end();
            }

            while (upperBand.ready() > 0)
                grains.push (fullRate.pointers(), upperBand.pull (fullRate.pointers(), maxBlockFrames));

            if (last)
                grains.end();

            while (down.ready() > 0 || last)
            {
                const auto count = down.pull (halfRate.pointers(), maxBlockFrames);
                const auto final = last && down.ready() == 0;
                stretcher->process (halfRate.pointers(), (size_t) count, final);

                if (final)
                    break;
            }
        }

        int retrieve (float* const* output, int frames) override
        {
            const auto wanted = std::min (std::max (frames, 0), outputLeft);
            int got = 0;

            if (halved)
            {
                got = up.pull (output, std::min (takeHalfRate (wanted), grains.ready()));
                grains.addTo (output, got);
            }
            else if (const auto available = stretcher->available(); available > 0)
                got = (int) stretcher->retrieve (output, (size_t) std::min (wanted, available));

            if (got == 0 && finished && (! halved || up.ready() == 0))
                got = fillSilence (output, wanted); // the last few frames of a rounded length

            outputLeft -= got;
            return got;
        }

    private:
        /** A few channels of frames, as the pointers the engine takes. */
        struct Frames
        {
            void setSize (int channels, int frames)
            {
                samples.assign ((size_t) channels, std::vector<float> ((size_t) frames, 0.0f));
                channelPointers.clear();

                for (auto& channel : samples)
                    channelPointers.push_back (channel.data());
            }

            float* const* pointers() { return channelPointers.data(); }

            std::vector<std::vector<float>> samples;
            std::vector<float*> channelPointers;
        };

        /** Moves what the engine has ready into the doubling filter until it can give the
            frames wanted or the engine has no more; returns what it can give. */
        int takeHalfRate (int wanted)
        {
            while (up.ready() < wanted)
            {
                const auto available = stretcher->available();

                if (available <= 0)
                {
                    if (finished)
                        up.end();

                    break;
                }

                const auto count = stretcher->retrieve (halfRate.pointers(), (size_t) std::min (available, maxBlockFrames));
                up.push (halfRate.pointers(), (int) count);
            }

            return std::min (wanted, up.ready());
        }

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
        bool finished = false, halved = false;
        HalfBandFilter down, up, upperBand;
        GrainStretcher grains;
        Frames halfRate, fullRate;
    };
}

std::unique_ptr<TimeStretcher> createTimeStretcher()
{
    return std::make_unique<RubberBandTimeStretcher>();
}
}
