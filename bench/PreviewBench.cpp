#include "BenchHelpers.h"

#include "processor/StretchLoop.h"
#include "processor/VendaroProcessor.h"

#include "../tests/LoopFixtures.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <malloc.h>

namespace
{
/** A stereo loop: a tone under a click on every beat at 120 BPM. */
juce::AudioBuffer<float> testLoop (double seconds, double rate)
{
    const auto frames = (int) (seconds * rate);
    const auto beat = (int) (rate * 0.5);
    juce::AudioBuffer<float> loop (2, frames);
    juce::Random random (7);

    for (int i = 0; i < frames; ++i)
    {
        const auto click = (i % beat) < 200 ? random.nextFloat() * 1.6f - 0.8f : 0.0f;
        const auto value = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate) + click;
        loop.setSample (0, i, value);
        loop.setSample (1, i, value * 0.9f);
    }

    return loop;
}

/** A stereo drum loop (kick, snare, hats with soft hits) of seconds, the 1.6 s bar repeated. */
juce::AudioBuffer<float> drumLoop (double seconds, double rate)
{
    const auto bar = vdloops::drumLoop (rate, false).samples;
    juce::AudioBuffer<float> loop (2, (int) (seconds * rate));

    for (int i = 0; i < loop.getNumSamples(); i += bar.getNumSamples())
        for (int c = 0; c < 2; ++c)
            loop.copyFrom (c, i, bar, c, 0, juce::jmin (bar.getNumSamples(), loop.getNumSamples() - i));

    return loop;
}

/** The loop of a kind: 0 a tone under clicks (stretched as a whole), 1 drums (by slices). */
juce::AudioBuffer<float> loopOfKind (int kind, double seconds, double rate)
{
    return kind == 0 ? testLoop (seconds, rate) : drumLoop (seconds, rate);
}

double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** A memory figure of /proc/self/status ("VmRSS:", or "VmHWM:" for the peak since
    resetPeakMemory), in bytes. */
double statusBytes (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stod (line.substr (key.size())) * 1024.0;

    return 0.0;
}

void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** Waits until the worker has written the whole of the loaded preview. */
void waitUntilWritten (VendaroProcessor& processor)
{
    while (processor.previewSound != nullptr && ! processor.previewSound->frames->isComplete())
        std::this_thread::sleep_for (std::chrono::microseconds (100));
}

/** A 16 s stereo loop of a kind as a 16-bit file at this rate, written once per kind and rate. */
juce::File loopFile (double rate, int kind = 0)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("vendaro-bench-loop-" + juce::String (kind == 0 ? "" : "drums-") + juce::String ((int) rate) + ".wav");

    if (! file.existsAsFile())
    {
        const auto loop = loopOfKind (kind, 16.0, rate);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (loop, 0, loop.getNumSamples());
    }

    return file;
}

/** A 600 s stereo 48 kHz file, written once. */
juce::File longFile()
{
    static const auto file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vendaro-bench-600s.wav");
        const auto chunk = testLoop (10.0, 48000.0);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, 2, 16, {}, 0));

        for (int i = 0; i < 60; ++i)
            writer->writeFromAudioSampleBuffer (chunk, 0, chunk.getNumSamples());

        return f;
    }();

    return file;
}
}

// A 16 s loop of a kind (0 tone under clicks, 1 drums) stretched for a host at another
// tempo; x_realtime is seconds of the source loop per second of one core.
static void BM_StretchLoop (benchmark::State& state)
{
    const auto ratio = (double) state.range (0) / 100.0;
    const auto rate = (double) state.range (1);
    const auto loop = loopOfKind ((int) state.range (2), 16.0, rate);
    juce::AudioBuffer<float> result;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (vd::stretchLoop (loop, rate, ratio, result));
        benchmark::ClobberMemory();
    }

    state.counters["x_realtime"] = benchmark::Counter (16.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_StretchLoop)->ArgNames ({ "ratio%", "rate", "kind" })
    ->ArgsProduct ({ { 80, 125, 200 }, { 44100, 96000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);

// From startPreview of a 16 s stereo loop of a kind (0 tone under clicks, 1 drums) in time with a stopped host to the moment its
// first 10 ms can play (the iteration's time); startPreview_ms is the time startPreview
// itself takes (the message thread's wait), startPreview_max_ms the longest of them.
static void BM_InTimePreviewFirstSound (benchmark::State& state)
{
    const auto ratio = (double) state.range (0) / 100.0;
    const auto rate = (double) state.range (1);
    const auto path = loopFile (rate, (int) state.range (2)).getFullPathName();
    double startTotal = 0.0, startLongest = 0.0;

    for (auto _ : state)
    {
        VendaroProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.hostBpm = 120.0 / ratio;

        const auto begin = std::chrono::steady_clock::now();
        const auto started = processor.startPreview (path, 120.0, 32);
        const auto returned = std::chrono::steady_clock::now();
        const auto tenMs = (int) (rate * 0.01) + 1;

        while (started && processor.previewSound->frames->written.load() < tenMs)
            std::this_thread::yield();

        const auto sounding = std::chrono::steady_clock::now();
        const auto startMs = std::chrono::duration<double, std::milli> (returned - begin).count();
        startTotal += startMs;
        startLongest = std::max (startLongest, startMs);
        state.SetIterationTime (std::chrono::duration<double> (sounding - begin).count());
        waitUntilWritten (processor);
    }

    state.counters["startPreview_ms"] = startTotal / (double) state.iterations();
    state.counters["startPreview_max_ms"] = startLongest;
}
BENCHMARK (BM_InTimePreviewFirstSound)->ArgNames ({ "ratio%", "rate", "kind" })
    ->ArgsProduct ({ { 80, 125 }, { 44100, 96000 }, { 0, 1 } })
    ->UseManualTime()->Iterations (8)->Unit (benchmark::kMillisecond);

// A host tempo ramp of 200 BROWSE ticks (2 ms apart here, 33 ms in use) over a playing
// 16 s in-time loop: the longest followHostTempo call (the message thread's wait) and the
// number of preparations it started.
static void BM_InTimePreviewTempoRamp (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto path = loopFile (rate).getFullPathName();

    for (auto _ : state)
    {
        VendaroProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.hostBpm = 100.0;
        processor.startPreview (path, 120.0, 32);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        waitUntilWritten (processor);

        double longest = 0.0;
        int preparations = 0;

        for (int tick = 1; tick <= 200; ++tick)
        {
            processor.processBlock (block, midi); // no play head: the block reads no tempo
            processor.hostBpm = 100.0 + tick * 0.1;
            const auto* before = processor.previewSound.get();
            const auto begin = std::chrono::steady_clock::now();
            processor.followHostTempo();
            longest = std::max (longest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - begin).count());
            preparations += processor.previewSound.get() != before ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        state.counters["followHostTempo_max_ms"] = longest;
        state.counters["preparations"] = preparations;
        waitUntilWritten (processor);
    }
}
BENCHMARK (BM_InTimePreviewTempoRamp)->ArgName ("rate")->Arg (44100)->Arg (96000)->Iterations (1)->Unit (benchmark::kMillisecond);

// Memory of a 600 s preview: played once (ratio 0), or in time at ratio 0.8 or 1.25.
// held_MB: heap the loaded preview keeps; peak_MB: resident high-water mark while it loads.
static void BM_PreviewMemory600s (benchmark::State& state)
{
    const auto ratioPercent = (int) state.range (0);
    const auto path = longFile().getFullPathName();
    const auto decodedBytes = 600.0 * 48000.0 * 2.0 * sizeof (float);

    for (auto _ : state)
    {
        VendaroProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.hostBpm = ratioPercent > 0 ? 120.0 * 100.0 / ratioPercent : 120.0;
        processor.previewInTime = ratioPercent > 0;

        malloc_trim (0);
        const auto heapBefore = heapBytes();
        const auto residentBefore = statusBytes ("VmRSS:");
        resetPeakMemory();

        benchmark::DoNotOptimize (processor.startPreview (path, 120.0, 128));
        waitUntilWritten (processor);

        state.counters["decoded_MB"] = decodedBytes / 1.0e6;
        state.counters["held_MB"] = (heapBytes() - heapBefore) / 1.0e6;
        state.counters["peak_MB"] = (statusBytes ("VmHWM:") - residentBefore) / 1.0e6;
        state.counters["held_x_decoded"] = (heapBytes() - heapBefore) / decodedBytes;
        state.counters["peak_x_decoded"] = (statusBytes ("VmHWM:") - residentBefore) / decodedBytes;
    }
}
BENCHMARK (BM_PreviewMemory600s)->ArgName ("ratio%")->Arg (0)->Arg (80)->Arg (125)
    ->Iterations (1)->Unit (benchmark::kSecond);
