/*
 * Makes a loop longer or shorter at the same pitch. Onset analysis picks the path: loops of hits
 * go to the slicer, others through one run padded with the loop's own frames. Both fill a
 * LoopFrames in playing order and publish progress. stretchLoop tests the shape first, then bakes
 * in the gain; stretchLoopInto makes no such test itself.
 */
#include "processor/StretchLoop.h"

#include "platform/TimeStretcher.h"
#include "processor/LoopOnsets.h"
#include "processor/SlicedStretch.h"
#include "processor/StretchRun.h"

namespace vd
{
namespace
{
    // The margin of the loop fed before its first frame and after its last, so that the
    // stretcher has settled where the kept output begins and ends.
    constexpr double marginSeconds = 0.1;
    // Must not exceed the size of the pointer array in StretchRun.cpp, which is filled without a
    // bounds check.
    constexpr int maxChannels = 8;

    bool stretchWhole (const LoopSource& loop, double sampleRate, TimeStretcher& stretcher, LoopFrames& frames,
                       const std::function<bool()>& keepGoing)
    {
        const auto ratio = (double) frames.length / loop.frames;
        // Rounding can give loop.frames itself, which wraps to 0.
        const auto firstInput = juce::roundToInt (frames.firstFrame / ratio) % loop.frames;
        const auto margin = juce::jmin (loop.frames, juce::roundToInt (sampleRate * marginSeconds));
        const auto inputFrames = loop.frames + 2 * margin;
        const auto skip = juce::roundToInt (margin * ratio);

        frames.buffer.setSize (frames.channels, frames.length, false, false, true);
        LoopFrameWriter writer (frames, 0);
        // At 48000 Hz, 96000 frames and ratio 1.5 give a margin of 4800, 105600 frames in, 158400
        // out and 7200 skipped; the 151200 kept cover the 144000 needed.
        const StretchRun run { firstInput - margin, inputFrames, juce::jmax (skip + frames.length, juce::roundToInt (inputFrames * ratio)),
                               skip, TimeStretcher::Detail::tones };

        // The writer fills up and stops the run, which stretchRun reports as false, so isDone
        // decides success.
        return stretchRun (loop, sampleRate, stretcher, run, [&writer] (const juce::AudioBuffer<float>& block, int from, int count)
        {
            writer.append (block, from, count);
            return ! writer.isDone();
        }, keepGoing) || writer.isDone();
    }
}

//==============================================================================
LoopFrames::LoopFrames (int numChannels, int numFrames, int first)
    : channels (numChannels), length (numFrames), firstFrame (first)
{
}

// The buffer refers to the samples' memory without copying. It is declared before source, so it is
// set up before samples is moved from.
LoopFrames::LoopFrames (std::shared_ptr<juce::AudioBuffer<float>> samples)
    : channels (samples->getNumChannels()),
      length (samples->getNumSamples()),
      firstFrame (0),
      buffer (samples->getArrayOfWritePointers(), channels, length),
      source (std::move (samples)),
      written (length)
{
}

bool canStretchLoop (int channels, int frames, double sampleRate, double ratio)
{
    return channels >= 1 && channels <= maxChannels && frames >= 2048 && ratio > 0.25 && ratio < 4.0 && sampleRate > 1000.0;
}

int stretchedLength (int frames, double ratio)
{
    return juce::roundToInt (frames * ratio);
}

// With 3000 frames into 9000, wanted 100 gives input 33 and returns 99; wanted 8999 rounds to
// input 3000, which wraps to 0.
int stretchStartFrame (int wanted, int frames, int length)
{
    const auto input = juce::roundToInt (wanted * (double) frames / length) % frames;
    return juce::roundToInt (input * (double) length / frames) % length;
}

bool stretchLoopInto (const LoopSource& loop, double sampleRate, TimeStretcher& stretcher, LoopFrames& frames,
                      const std::function<bool()>& keepGoing)
{
    const auto onsets = findLoopOnsets (loop, sampleRate);

    if (onsets.isPercussive())
        return stretchBySlices (loop, sampleRate, onsets.frames, stretcher, frames, keepGoing);

    return stretchWhole (loop, sampleRate, stretcher, frames, keepGoing);
}

bool stretchLoop (const juce::AudioBuffer<float>& loop, double sampleRate, double ratio, juce::AudioBuffer<float>& result)
{
    if (! canStretchLoop (loop.getNumChannels(), loop.getNumSamples(), sampleRate, ratio))
        return false;

    LoopFrames frames (loop.getNumChannels(), stretchedLength (loop.getNumSamples(), ratio), 0);
    const auto stretcher = createTimeStretcher();

    if (! stretchLoopInto (loopSourceOf (loop), sampleRate, *stretcher, frames, [] { return true; }))
        return false;

    // The writer only records the gain; the samples are still unscaled here.
    frames.buffer.applyGain (frames.gain.load());
    result = std::move (frames.buffer);
    return true;
}
}
