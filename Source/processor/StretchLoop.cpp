#include "processor/StretchLoop.h"

#include "platform/TimeStretcher.h"
#include "processor/CompactAudio.h"

#include <functional>
#include <optional>

namespace vd
{
namespace
{
    /** Writes frames start .. start + frames - 1 of one channel of the loop to destination. */
    using LoopReader = std::function<void (int channel, int start, int frames, float* destination)>;

    /** Reads the loop's last p frames, the whole loop, then its first p frames, without
        making that padded copy. */
    TimeStretcher::InputReader wrapAround (const LoopReader& readLoop, int channels, int len, int p, int offset)
    {
        return [&readLoop, channels, len, p, offset] (float* const* destinations, int start, int frames)
        {
            for (int done = 0; done < frames;)
            {
                const auto k = start + offset + done;
                const auto inHead = k < p;
                const auto inLoop = ! inHead && k < p + len;
                const auto from = inHead ? len - p + k : inLoop ? k - p : k - p - len;
                const auto segmentEnd = inHead ? p : inLoop ? p + len : len + 2 * p;
                const auto run = juce::jmin (frames - done, segmentEnd - k);

                for (int c = 0; c < channels; ++c)
                    readLoop (c, from, run, destinations[c] + done);

                done += run;
            }
        };
    }

    /** Per-channel pointers starting at the given frame. */
    std::array<float*, 8> pointersFrom (juce::AudioBuffer<float>& buffer, int frame)
    {
        std::array<float*, 8> pointers {};

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            pointers[(size_t) c] = buffer.getWritePointer (c, frame);

        return pointers;
    }

    /** Moves frames from .. from + frames - 1 to the start and drops the rest, keeping the
        allocation. */
    void keepFrames (juce::AudioBuffer<float>& buffer, int from, int frames)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* samples = buffer.getWritePointer (c);
            std::copy (samples + from, samples + from + frames, samples);
        }

        buffer.setSize (buffer.getNumChannels(), frames, true, false, true);
    }

    void normalisePeak (juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

        if (peak > 1.0f)
            buffer.applyGain (1.0f / peak);
    }

    /** The sizes of one stretch. */
    struct Plan
    {
        int outLen = 0, p = 0, pOut = 0, inFrames = 0, outFrames = 0, latency = 0;
        float playbackRate = 1.0f;
    };

    /** Configures stretcher for the loop and works out the sizes; nothing when refused. */
    std::optional<Plan> planStretch (TimeStretcher& stretcher, int channels, int len, double sampleRate, double ratio)
    {
        if (channels < 1 || channels > 8 || len < 2048 || ! (ratio > 0.25 && ratio < 4.0) || ! (sampleRate > 1000.0))
            return {};

        Plan plan;
        plan.outLen = juce::roundToInt (len * ratio);
        plan.p = juce::jmin (juce::roundToInt (sampleRate * 0.5), len);
        plan.pOut = juce::roundToInt (plan.p * ratio);
        plan.inFrames = len + 2 * plan.p;
        plan.outFrames = plan.outLen + 2 * plan.pOut;

        const auto rate = (double) (float) sampleRate;
        stretcher.configure (channels, (int) (rate * 0.12), (int) (rate * 0.03));

        plan.playbackRate = (float) plan.inFrames / (float) plan.outFrames;
        plan.latency = (int) ((float) stretcher.inputLatency() + (float) stretcher.outputLatency() * plan.playbackRate);

        if (plan.latency > plan.inFrames)
            return {};

        return plan;
    }

    bool stretchFrom (const LoopReader& readLoop, int channels, int len, double sampleRate, double ratio,
                      juce::AudioBuffer<float>& result)
    {
        TimeStretcher stretcher;
        const auto plan = planStretch (stretcher, channels, len, sampleRate, ratio);

        if (! plan)
            return false;

        // The padded output is written into result itself; its middle is moved to the start.
        if (result.getNumChannels() != channels || result.getNumSamples() != plan->outFrames)
            result.setSize (channels, plan->outFrames, false, false, true);

        const auto latency = plan->latency;
        const auto outFrames = plan->outFrames;
        stretcher.outputSeek (wrapAround (readLoop, channels, len, plan->p, 0), latency);
        const auto early = juce::jlimit (0, outFrames, (int) ((float) outFrames - (float) latency / plan->playbackRate));
        stretcher.process (wrapAround (readLoop, channels, len, plan->p, latency), plan->inFrames - latency,
                           pointersFrom (result, 0).data(), early);
        stretcher.flush (pointersFrom (result, early).data(), outFrames - early, plan->playbackRate);

        keepFrames (result, plan->pOut, plan->outLen);
        normalisePeak (result);
        return true;
    }
}

bool canStretchLoop (int channels, int frames, double sampleRate, double ratio)
{
    TimeStretcher stretcher;
    return planStretch (stretcher, channels, frames, sampleRate, ratio).has_value();
}

bool stretchLoop (const juce::AudioBuffer<float>& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result)
{
    const LoopReader read = [&loop] (int channel, int start, int frames, float* destination)
    {
        juce::FloatVectorOperations::copy (destination, loop.getReadPointer (channel, start), frames);
    };

    return stretchFrom (read, loop.getNumChannels(), loop.getNumSamples(), sampleRate, ratio, result);
}

bool stretchLoop (const CompactAudio& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result)
{
    const LoopReader read = [&loop] (int channel, int start, int frames, float* destination)
    {
        loop.read (channel, start, frames, destination);
    };

    return stretchFrom (read, loop.getNumChannels(), loop.getNumSamples(), sampleRate, ratio, result);
}
}
