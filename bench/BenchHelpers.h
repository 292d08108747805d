#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace vdbench
{
/** Times the audio blocks of a benchmark loop and reports their cost as a share of
    the blocks' real-time duration ("realtime_%"). */
class RealtimeShare
{
public:
    RealtimeShare (benchmark::State& s, int frames, double rate)
        : state (s), blockSeconds (frames / rate) {}

    ~RealtimeShare()
    {
        const auto blocks = (double) state.iterations();

        if (blocks > 0)
            state.counters["realtime_%"] = 100.0 * elapsed.count() / (blocks * blockSeconds);
    }

    template <typename Block>
    void time (Block&& block)
    {
        const auto start = std::chrono::steady_clock::now();
        block();
        elapsed += std::chrono::steady_clock::now() - start;
    }

private:
    benchmark::State& state;
    double blockSeconds;
    std::chrono::duration<double> elapsed { 0.0 };
};
}
