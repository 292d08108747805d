#include "processor/SlicedStretch.h"

#include "processor/StretchLoop.h"
#include "processor/StretchRun.h"

#include <cmath>

namespace vd
{
namespace
{
    constexpr double headSeconds = 0.03;         // played untouched from the slice's start
    constexpr double leadSeconds = 0.001;        // a slice begins this long before its onset
    constexpr double joinSeconds = 0.003;        // head into stretched rest
    constexpr double fadeSeconds = 0.002;        // one slice into the next, before its cut
    constexpr double marginSeconds = 0.01;       // fed to the stretcher before the rest
    constexpr double shortestRestSeconds = 0.005;
    constexpr double closestOnsetsSeconds = 0.02;
    constexpr double spareSeconds = 0.025;

    /** The rising half of a raised cosine over count frames, at frame i. */
    float fadeIn (int i, int count)
    {
        const auto s = std::sin (juce::MathConstants<double>::halfPi * (i + 0.5) / count);
        return (float) (s * s);
    }

    /** Lays the slices of one loop out and writes them, one after another, into the frames. */
    class Slicer
    {
    public:
        Slicer (const LoopSource& l, double rate, TimeStretcher& s, LoopFrames& f, std::vector<int> cuts)
            : loop (l), sampleRate (rate), stretcher (s), frames (f), onsets (std::move (cuts)),
              lead (juce::roundToInt (rate * leadSeconds)),
              head (juce::roundToInt (rate * headSeconds)),
              join (juce::roundToInt (rate * joinSeconds)),
              fade (juce::roundToInt (rate * fadeSeconds)),
              margin (juce::roundToInt (rate * marginSeconds)),
              shortestRest (juce::roundToInt (rate * shortestRestSeconds)),
              spare (juce::roundToInt (rate * spareSeconds)),
              ratio ((double) f.length / l.frames),
              block (l.channels, juce::jmax (head + join, fade, 1)),
              headFrames (l.channels, head + join),
              nextFrames (l.channels, juce::jmax (fade, 1))
        {
        }

        bool run (const std::function<bool()>& keepGoing)
        {
            // The slice that holds the first frame, as onset positions that grow past the loop's
            // end instead of wrapping.
            const auto count = (int) onsets.size();
            int first = count - 1;
            long long firstOnset = onsets.back() - (long long) loop.frames;

            for (int k = 0; k < count; ++k)
                if (outputOf (onsets[(size_t) k]) - lead <= frames.firstFrame)
                {
                    first = k;
                    firstOnset = onsets[(size_t) k];
                }

            LoopFrameWriter writer (frames, (int) (frames.firstFrame - (outputOf (firstOnset) - lead)));
            auto onset = firstOnset;

            for (int n = first; ! writer.isDone() && keepGoing(); ++n)
            {
                const auto k = (n + 1) % count;
                auto next = onsets[(size_t) k] + (onset / loop.frames) * (long long) loop.frames;

                if (next <= onset)
                    next += loop.frames;

                if (! writeSlice (onset, next, writer, keepGoing) && ! writer.isDone())
                    return false;

                onset = next;
            }

            return writer.isDone();
        }

    private:
        /** The output frame that input frame (of the unwrapped loop) lands on. */
        long long outputOf (long long input) const
        {
            const auto scaled = 2 * input * frames.length + loop.frames;
            const auto twice = 2LL * loop.frames;
            return scaled >= 0 ? scaled / twice : -((-scaled + twice - 1) / twice);
        }

        int wrapped (long long input) const { return (int) (((input % loop.frames) + loop.frames) % loop.frames); }

        bool writeSlice (long long onset, long long nextOnset, LoopFrameWriter& writer, const std::function<bool()>& keepGoing)
        {
            const auto cut = onset - lead, nextCut = nextOnset - lead;
            const auto length = (int) ((outputOf (nextOnset) - lead) - (outputOf (onset) - lead));
            const auto restStart = cut + (int) std::ceil (head * std::max (1.0, 1.0 / ratio));
            const auto restLength = length - head;
            const auto restInput = (int) (nextCut - restStart);

            readRound (loop, wrapped (cut), head + join, headFrames);
            readRound (loop, wrapped (nextCut - fade), fade, nextFrames);

            if (restLength <= join + fade || restInput < shortestRest)
                return writeUntouched (cut, length, writer);

            writer.append (headFrames, 0, head);

            // The rest: fed from a margin before it, the margin's output dropped, and followed by
            // its own last frames backwards, whose output is dropped too (the stretcher can end
            // a little short of the length asked for, in silence, which would click before the
            // next hit, and it must not hear the next hit).
            const auto fed = (int) juce::jmin ((long long) margin, restStart - cut);
            const auto restRatio = (double) restLength / restInput;
            const auto skip = juce::roundToInt (fed * restRatio);
            const auto spareInput = juce::jmin (restInput + fed, juce::roundToInt (spare / restRatio));
            const auto input = restInput + fed;
            restFrames.setSize (loop.channels, input + spareInput, false, false, true);
            readRound (loop, wrapped (restStart - fed), input, restFrames);

            for (int c = 0; c < loop.channels; ++c)
                for (int i = 0; i < spareInput; ++i)
                    restFrames.setSample (c, input + i, restFrames.getSample (c, input - 1 - i));

            const auto source = loopSourceOf (restFrames);
            const StretchRun rest { 0, input + spareInput, skip + restLength + juce::roundToInt (spareInput * restRatio), skip,
                                    TimeStretcher::Detail::transients };
            auto at = 0; // frames of the rest written so far

            const auto take = [&] (const juce::AudioBuffer<float>& out, int from, int count)
            {
                for (int done = 0; done < count && at < restLength;)
                {
                    const auto run = juce::jmin (count - done, block.getNumSamples(), restLength - at);

                    for (int c = 0; c < loop.channels; ++c)
                        for (int i = 0; i < run; ++i)
                            block.setSample (c, i, mixRest (c, at + i, restLength, out.getSample (c, from + done + i)));

                    writer.append (block, 0, run);
                    at += run;
                    done += run;
                }

                return ! writer.isDone() && at < restLength;
            };

            stretchRun (source, sampleRate, stretcher, rest, take, keepGoing);
            return at >= restLength;
        }

        /** Frame i of the stretched rest (of restLength frames), crossfaded from the head's
            continuation at its start and into the next slice at its end. */
        float mixRest (int channel, int i, int restLength, float value) const
        {
            if (i < join)
            {
                const auto w = fadeIn (i, join);
                value = headFrames.getSample (channel, head + i) * (1.0f - w) + value * w;
            }

            if (const auto j = i - (restLength - fade); j >= 0)
            {
                const auto w = fadeIn (j, fade);
                value = value * (1.0f - w) + nextFrames.getSample (channel, j) * w;
            }

            return value;
        }

        /** A slice too short to stretch: its frames as they are, into the next slice at the end. */
        bool writeUntouched (long long cut, int length, LoopFrameWriter& writer)
        {
            for (int done = 0; done < length && ! writer.isDone();)
            {
                const auto run = juce::jmin (length - done, block.getNumSamples());
                readRound (loop, wrapped (cut + done), run, block);

                for (int i = 0; i < run; ++i)
                    if (const auto j = done + i - (length - fade); j >= 0)
                        for (int c = 0; c < loop.channels; ++c)
                        {
                            const auto w = fadeIn (j, fade);
                            block.setSample (c, i, block.getSample (c, i) * (1.0f - w) + nextFrames.getSample (c, j) * w);
                        }

                writer.append (block, 0, run);
                done += run;
            }

            return true;
        }

        const LoopSource& loop;
        const double sampleRate;
        TimeStretcher& stretcher;
        LoopFrames& frames;
        const std::vector<int> onsets;
        const int lead, head, join, fade, margin, shortestRest, spare;
        const double ratio;
        juce::AudioBuffer<float> block, headFrames, nextFrames, restFrames;
    };

    /** The onsets with any closer than closestOnsetsSeconds to the one before dropped, round the loop. */
    std::vector<int> spacedOnsets (const std::vector<int>& onsets, int loopFrames, double sampleRate)
    {
        const auto closest = juce::roundToInt (sampleRate * closestOnsetsSeconds);
        std::vector<int> spaced;

        for (const auto onset : onsets)
            if (spaced.empty() || onset - spaced.back() >= closest)
                spaced.push_back (onset);

        if (spaced.size() > 1 && spaced.front() + loopFrames - spaced.back() < closest)
            spaced.pop_back();

        return spaced;
    }
}

bool stretchBySlices (const LoopSource& loop, double sampleRate, const std::vector<int>& onsets,
                      TimeStretcher& stretcher, LoopFrames& frames, const std::function<bool()>& keepGoing)
{
    auto cuts = spacedOnsets (onsets, loop.frames, sampleRate);

    if (cuts.empty())
        return false;

    frames.buffer.setSize (frames.channels, frames.length, false, false, true);
    Slicer slicer (loop, sampleRate, stretcher, frames, std::move (cuts));
    return slicer.run (keepGoing);
}
}
