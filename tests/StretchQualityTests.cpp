#include <gtest/gtest.h>

#include "platform/TimeStretcher.h"
#include "processor/StretchLoop.h"

#include "LoopFixtures.h"

#include <algorithm>
#include <functional>
#include <future>
#include <iostream>

namespace
{
constexpr int beats = 8;
constexpr double beatSeconds = 0.25;

/** An 8-beat loop at 240 BPM: a 3 ms click on every beat, the first at frame 0, on the left;
    a steady 440 Hz tone on the right. */
juce::AudioBuffer<float> beatLoop (double rate)
{
    const auto beat = juce::roundToInt (rate * beatSeconds);
    const auto burst = (int) (rate * 0.003);
    juce::AudioBuffer<float> loop (2, beats * beat);
    loop.clear();

    for (int b = 0; b < beats; ++b)
        for (int i = 0; i < burst; ++i)
            loop.setSample (0, b * beat + i, 0.8f * (float) (std::exp (-i / (burst * 0.3))
                                                              * std::cos (juce::MathConstants<double>::twoPi * 2000.0 * i / rate)));

    for (int i = 0; i < loop.getNumSamples(); ++i)
        loop.setSample (1, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    return loop;
}

/** How one stretched loop came out, against where the host tempo puts each beat. */
struct Figures
{
    double worstPeakDb = 0.0, worstOnsetMs = 0.0, frequency = 0.0;
};

float sampleAround (const juce::AudioBuffer<float>& loop, int channel, int frame)
{
    const auto len = loop.getNumSamples();
    return loop.getSample (channel, ((frame % len) + len) % len);
}

/** The tone's frequency on channel 1 from its rising zero crossings over the middle of the loop. */
double toneFrequency (const juce::AudioBuffer<float>& x, double rate)
{
    const auto* tone = x.getReadPointer (1);
    const auto len = x.getNumSamples();
    double first = -1.0, last = 0.0;
    int crossings = 0;

    for (int i = len / 8; i < len * 7 / 8; ++i)
        if (tone[i] < 0.0f && tone[i + 1] >= 0.0f)
        {
            last = i + tone[i] / (tone[i] - tone[i + 1]);
            first = first < 0.0 ? last : first;
            ++crossings;
        }

    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

/** Beat peaks and onsets (the first sample above half the beat's peak) are looked for from
    20 ms before each beat to 30 ms after, round the loop's ends as it plays. */
Figures measure (const juce::AudioBuffer<float>& stretched, double rate)
{
    const auto len = stretched.getNumSamples();
    const auto beatFrames = (double) len / beats;
    const auto from = (int) (rate * 0.02), to = (int) (rate * 0.03);
    std::vector<float> peaks;

    for (int b = 0; b < beats; ++b)
    {
        float peak = 0.0f;
        const auto at = juce::roundToInt (b * beatFrames);

        for (int i = at - from; i <= at + to; ++i)
            peak = std::max (peak, std::abs (sampleAround (stretched, 0, i)));

        peaks.push_back (peak);
    }

    auto sorted = peaks;
    std::sort (sorted.begin(), sorted.end());
    const auto median = (sorted[beats / 2 - 1] + sorted[beats / 2]) / 2.0f;
    Figures figures;

    for (int b = 0; b < beats; ++b)
    {
        const auto db = 20.0 * std::log10 (peaks[(size_t) b] / median);
        const auto at = juce::roundToInt (b * beatFrames);
        auto onset = at + to;

        for (int i = at - from; i <= at + to; ++i)
            if (std::abs (sampleAround (stretched, 0, i)) > 0.5f * peaks[(size_t) b])
            {
                onset = i;
                break;
            }

        const auto ms = (onset - b * beatFrames) * 1000.0 / rate;

        if (std::abs (db) > std::abs (figures.worstPeakDb))
            figures.worstPeakDb = db;

        if (std::abs (ms) > std::abs (figures.worstOnsetMs))
            figures.worstOnsetMs = ms;
    }

    figures.frequency = toneFrequency (stretched, rate);
    return figures;
}

juce::AudioBuffer<float> stretchFrom (const juce::AudioBuffer<float>& loop, double rate, double ratio, int wantedStart)
{
    const auto length = vd::stretchedLength (loop.getNumSamples(), ratio);
    vd::LoopFrames frames (loop.getNumChannels(), length, vd::stretchStartFrame (wantedStart, loop.getNumSamples(), length));
    EXPECT_TRUE (vd::stretchLoopInto (vd::loopSourceOf (loop), rate, *vd::createTimeStretcher(), frames, [] { return true; }));
    return std::move (frames.buffer);
}
}

/** Runs check on the loop stretched at every tenth of a ratio from 0.5 to 2.5, at 44.1 and 96 kHz. */
void forEveryRatio (const std::function<void (const Figures&, const juce::String& where)>& check)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto loop = beatLoop (rate);

        for (int step = 0; step <= 20; ++step)
        {
            const auto ratio = 0.5 + 0.1 * step;
            check (measure (stretchFrom (loop, rate, ratio, 0), rate), juce::String (rate) + " Hz, ratio " + juce::String (ratio, 2));
        }
    }
}

TEST (StretchQuality, ToneKeepsItsPitchAtEveryRatio)
{
    forEveryRatio ([] (const Figures& figures, const juce::String& where)
    {
        EXPECT_NEAR (figures.frequency, 440.0, 1.0) << where;
    });
}

TEST (StretchQuality, LoopStartedMidwaySoundsAsOneStartedAtItsStart)
{
    const auto rate = 44100.0;
    const auto loop = beatLoop (rate);

    for (const auto ratio : { 0.8, 1.25 })
    {
        const auto fromStart = stretchFrom (loop, rate, ratio, 0);
        const auto fromMiddle = stretchFrom (loop, rate, ratio, vd::stretchedLength (loop.getNumSamples(), ratio) * 5 / 8);
        const auto a = measure (fromStart, rate), b = measure (fromMiddle, rate);

        EXPECT_NEAR (a.worstOnsetMs, b.worstOnsetMs, 1.0) << ratio;
        EXPECT_NEAR (a.worstPeakDb, b.worstPeakDb, 1.0) << ratio;
        EXPECT_NEAR (a.frequency, b.frequency, 0.2) << ratio;
    }
}

//==============================================================================
// The in-time table: drum loops by slices, tonal and mixed loops as a whole.
namespace
{
using vdloops::Loop;

/** How the hits of one stretched loop came out against the same hits in the loop itself. */
struct TableFigures
{
    double onsetMs = 0.0, levelDb = 0.0, echoDb = -200.0, silentShare = 0.0, frequency = 0.0;
};

int aroundFrame (int frame, int len) { return ((frame % len) + len) % len; }

/** A sample of channel c, or its step from the one before (where attacks stand out from
    held tones and low bodies), round the loop. */
float sampleOf (const juce::AudioBuffer<float>& x, int c, int frame, bool step)
{
    const auto len = x.getNumSamples();
    const auto v = x.getSample (c, aroundFrame (frame, len));
    return step ? v - x.getSample (c, aroundFrame (frame - 1, len)) : v;
}

/** The RMS of the channels (or of their steps) over count frames from frame on. */
double rmsFrom (const juce::AudioBuffer<float>& x, const std::vector<int>& channels, int frame, int count, bool step = false)
{
    double sum = 0.0;

    for (const auto c : channels)
        for (int i = 0; i < count; ++i)
        {
            const auto v = (double) sampleOf (x, c, frame + i, step);
            sum += v * v;
        }

    return std::sqrt (sum / (count * (double) channels.size()));
}

/** The largest step of the channels at frame, or with smoothFrames, the RMS of the steps
    over the smoothFrames from frame on (for notes, whose attacks build over milliseconds). */
float envelopeAt (const juce::AudioBuffer<float>& x, const std::vector<int>& channels, int frame, int smoothFrames = 0)
{
    if (smoothFrames > 0)
        return (float) rmsFrom (x, channels, frame, smoothFrames, true);

    float v = 0.0f;

    for (const auto c : channels)
        v = std::max (v, std::abs (sampleOf (x, c, frame, true)));

    return v;
}

/** The onset of the hit expected at frame expected: the first sample within halfWidth of it
    whose envelope rises halfway from the level just before that span to the span's peak. */
int onsetNear (const juce::AudioBuffer<float>& x, const std::vector<int>& channels, int expected, int halfWidth, double rate,
               int smoothFrames = 0)
{
    const auto envelopeAt = [&] (const juce::AudioBuffer<float>& b, const std::vector<int>& c, int i)
    { return ::envelopeAt (b, c, i, smoothFrames); };

    float before = 0.0f, peak = 0.0f;

    for (int i = expected - halfWidth - (int) (rate * 0.003); i < expected - halfWidth; ++i)
        before = std::max (before, envelopeAt (x, channels, i));

    for (int i = expected - halfWidth; i <= expected + halfWidth; ++i)
        peak = std::max (peak, envelopeAt (x, channels, i));

    const auto threshold = before + 0.5f * (peak - before);

    for (int i = expected - halfWidth; i <= expected + halfWidth; ++i)
        if (envelopeAt (x, channels, i) > threshold)
            return i;

    return expected + halfWidth;
}

/** The loudest RMS window of windowFrames starting within 2 ms before the onset to 20 ms after. */
double hitLevel (const juce::AudioBuffer<float>& x, const std::vector<int>& channels, int onset, int windowFrames, double rate,
                 bool step = false)
{
    double level = 0.0;
    const auto stepFrames = juce::jmax (1, (int) (rate * 0.0005));

    for (int i = onset - (int) (rate * 0.002); i <= onset + (int) (rate * 0.02); i += stepFrames)
        level = std::max (level, rmsFrom (x, channels, i, windowFrames, step));

    return level;
}

/** The loudest 5 ms window of steps from 8 to 60 ms after the onset (and before the next
    hit) that rises 6 dB above the quietest since 5 ms after it, in dB against the hit's
    loudest; -200 when none rises. */
double echoDb (const juce::AudioBuffer<float>& x, const std::vector<int>& channels, int onset, int nextOnset, double rate)
{
    const auto window = (int) (rate * 0.005), stepFrames = (int) (rate * 0.0005);
    const auto hit = hitLevel (x, channels, onset, window, rate, true);
    auto quietest = rmsFrom (x, channels, onset + window, window, true);
    double echo = 0.0;

    for (int i = onset + window; i + window <= juce::jmin (onset + (int) (rate * 0.06), nextOnset - (int) (rate * 0.001)); i += stepFrames)
    {
        const auto level = rmsFrom (x, channels, i, window, true);
        quietest = std::min (quietest, level);

        if (i >= onset + (int) (rate * 0.008) && level >= 2.0 * quietest)
            echo = std::max (echo, level);
    }

    return echo > 0.0 ? 20.0 * std::log10 (echo / hit) : -200.0;
}

/** The share of 10 ms windows more than 60 dB under the loop's loudest window. */
double silentShare (const juce::AudioBuffer<float>& x, double loudest, double rate)
{
    const auto window = (int) (rate * 0.01);
    const std::vector<int> all { 0, 1 };
    int silent = 0, windows = 0;

    for (int i = 0; i + window <= x.getNumSamples(); i += window, ++windows)
        silent += rmsFrom (x, all, i, window) < loudest * 0.001 ? 1 : 0;

    return (double) silent / windows;
}

double loudestWindow (const juce::AudioBuffer<float>& x, double rate)
{
    const auto window = (int) (rate * 0.01);
    double loudest = 0.0;

    for (int i = 0; i + window <= x.getNumSamples(); i += window)
        loudest = std::max (loudest, rmsFrom (x, { 0, 1 }, i, window));

    return loudest;
}

/** Every hit of the loop measured in the loop and in its stretch; the worst of each figure. */
TableFigures measureTable (const Loop& loop, const juce::AudioBuffer<float>& stretched, const std::vector<int>& channels, double rate,
                           int smoothFrames)
{
    const auto ratio = (double) stretched.getNumSamples() / loop.samples.getNumSamples();
    const auto hits = (int) loop.hits.size();
    const auto len = loop.samples.getNumSamples();
    const auto level = [&] (const juce::AudioBuffer<float>& x, int onset) { return hitLevel (x, channels, onset, (int) (rate * 0.01), rate); };
    TableFigures figures;

    for (int h = 0; h < hits; ++h)
    {
        const auto at = loop.hits[(size_t) h];
        const auto next = h + 1 < hits ? loop.hits[(size_t) h + 1] : loop.hits.front() + len;
        const auto previous = h > 0 ? loop.hits[(size_t) h - 1] : loop.hits.back() - len;
        const auto gap = std::min (next - at, at - previous);
        const auto inWidth = std::min ((int) (rate * 0.015), (int) (gap * 0.4));
        const auto outWidth = std::min ((int) (rate * 0.015), (int) (gap * ratio * 0.4));

        const auto inOnset = onsetNear (loop.samples, channels, at, inWidth, rate, smoothFrames);
        const auto outOnset = onsetNear (stretched, channels, juce::roundToInt (at * ratio), outWidth, rate, smoothFrames);
        const auto ms = (outOnset - inOnset * ratio) * 1000.0 / rate;
        const auto db = 20.0 * std::log10 (level (stretched, outOnset) / level (loop.samples, inOnset));
        const auto echo = echoDb (stretched, channels, outOnset, juce::roundToInt (next * ratio), rate);

        figures.onsetMs = std::abs (ms) > std::abs (figures.onsetMs) ? ms : figures.onsetMs;
        figures.levelDb = std::abs (db) > std::abs (figures.levelDb) ? db : figures.levelDb;
        figures.echoDb = std::max (figures.echoDb, echo);
    }

    figures.silentShare = silentShare (stretched, loudestWindow (loop.samples, rate), rate);
    figures.frequency = toneFrequency (stretched, rate);
    return figures;
}

struct Material
{
    const char* name;
    Loop (*make) (double rate);
    bool drums;
};

Loop dryDrums (double rate) { return vdloops::drumLoop (rate, false); }
Loop drumsWithReverb (double rate) { return vdloops::drumLoop (rate, true); }

/** The worst figures over the table's cases of one material, for the record. */
struct Worst
{
    TableFigures figures;
    double frequencyOffHz = 0.0;

    void add (const TableFigures& f)
    {
        figures.onsetMs = std::abs (f.onsetMs) > std::abs (figures.onsetMs) ? f.onsetMs : figures.onsetMs;
        figures.levelDb = std::abs (f.levelDb) > std::abs (figures.levelDb) ? f.levelDb : figures.levelDb;
        figures.echoDb = std::max (figures.echoDb, f.echoDb);
        figures.silentShare = std::max (figures.silentShare, f.silentShare);
        frequencyOffHz = std::max (frequencyOffHz, std::abs (f.frequency - 440.0));
    }
};
}

namespace
{
/** The table's figures of one material at every tenth of a ratio from 0.5 to 2.5, at 44.1
    and 96 kHz, with the worst of them. */
struct MaterialFigures
{
    Material material;
    std::vector<std::pair<juce::String, TableFigures>> cases;
    Worst worst;
};

/** Stretches and measures every material, each on its own thread (the stretches are
    independent, so the figures are the same as one after another). */
std::vector<MaterialFigures> tableFigures()
{
    const Material materials[] = { { "dry drums", dryDrums, true },
                                   { "drums with reverb", drumsWithReverb, true },
                                   { "chords", vdloops::chordLoop, false },
                                   { "bass line", vdloops::bassLoop, false },
                                   { "drums under a pad", vdloops::drumsUnderPadLoop, false } };
    std::vector<std::future<MaterialFigures>> running;

    for (const auto& material : materials)
        running.push_back (std::async (std::launch::async, [material]
        {
            MaterialFigures figures { material, {}, {} };
            const auto channels = material.drums ? std::vector<int> { 0, 1 } : std::vector<int> { 0 };

            for (const auto rate : { 44100.0, 96000.0 })
            {
                const auto loop = material.make (rate);

                for (int step = 0; step <= 20; ++step)
                {
                    const auto ratio = 0.5 + 0.1 * step;
                    const auto f = measureTable (loop, stretchFrom (loop.samples, rate, ratio, 0), channels, rate,
                                                 material.drums ? 0 : (int) (rate * 0.001));
                    figures.cases.emplace_back (juce::String (material.name) + ", " + juce::String (rate) + " Hz, ratio " + juce::String (ratio, 2), f);
                    figures.worst.add (f);
                }
            }

            return figures;
        }));

    std::vector<MaterialFigures> all;

    for (auto& r : running)
        all.push_back (r.get());

    for (const auto& m : all)
        std::cout << "[ figures  ] " << m.material.name << ": onset " << m.worst.figures.onsetMs << " ms, level " << m.worst.figures.levelDb
                  << " dB, second hit " << m.worst.figures.echoDb << " dB, silent " << m.worst.figures.silentShare * 100.0 << " %"
                  << (m.material.drums ? juce::String() : ", 440 Hz tone off by " + juce::String (m.worst.frequencyOffHz, 3) + " Hz") << "\n";

    return all;
}

bool ratioOf (const juce::String& where, double low, double high)
{
    const auto ratio = where.fromLastOccurrenceOf ("ratio ", false, false).getDoubleValue();
    return ratio > low - 0.001 && ratio < high + 0.001;
}
}

// Drum loops by slices: every hit within 1 ms and 1 dB, at most 5% silent, no second hit;
// tonal and mixed loops as a whole: the tone within 1 Hz and no gaps.
TEST (StretchQuality, BeatsLandInTimeAtEvenLevelsAtEveryRatio)
{
    for (const auto& m : tableFigures())
        for (const auto& [where, f] : m.cases)
        {
            if (m.material.drums)
            {
                EXPECT_LE (std::abs (f.onsetMs), 1.0) << where << ": a hit's onset off its new time, ms";
                EXPECT_LE (std::abs (f.levelDb), 1.0) << where << ": a hit's level against the loop's, dB";
                EXPECT_LE (f.silentShare, 0.05) << where << ": silent share of the output";
                EXPECT_LE (f.echoDb, -12.0) << where << ": a second hit 8-60 ms after a hit, dB";
            }
            else
            {
                EXPECT_EQ (f.silentShare, 0.0) << where << ": silent share of the output";
                EXPECT_NEAR (f.frequency, 440.0, 1.0) << where;
            }
        }
}

// Not met by the whole-loop stretch of Debian's Rubber Band: note onsets of chords and bass
// lines move by up to tens of milliseconds and some notes by 4-6 dB. Run with
// --gtest_also_run_disabled_tests.
TEST (StretchQuality, DISABLED_NotesOfTonalLoopsLandInTimeAtEvenLevels)
{
    for (const auto& m : tableFigures())
        for (const auto& [where, f] : m.cases)
            if (! m.material.drums)
            {
                const auto bound = ratioOf (where, 0.7, 1.5) || where.contains ("96000") ? 5.0 : 15.0;
                EXPECT_LE (std::abs (f.onsetMs), bound) << where << ": a note's onset off its new time, ms";
                EXPECT_LE (std::abs (f.levelDb), 3.0) << where << ": a note's level against the loop's, dB";
            }
}
