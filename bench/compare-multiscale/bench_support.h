// What the multiscale speed comparisons share: their command-line options, wall and
// processor clocks, and the large test picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "image/data_container_rgb.h"
#include "platform/parallel_for.h"

namespace corvex::bench {

using Clock = std::chrono::steady_clock;

struct Options {
    std::int32_t width = 4000;
    std::int32_t height = 3000;
    bool literal = true;  // also time the plain single-threaded rendering
};

// Reads [--width W] [--height H] [--threads N] [--no-literal]; a thread count takes effect
// at once.
inline Options ParseOptions(int argc, char** argv) {
    Options options;
    int threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--width" && i + 1 < argc) options.width = std::atoi(argv[++i]);
        if (arg == "--height" && i + 1 < argc) options.height = std::atoi(argv[++i]);
        if (arg == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        if (arg == "--no-literal") options.literal = false;
    }
    if (threads > 0) SetParallelThreadCount(threads);
    return options;
}

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of the whole process, all threads: on a machine shared with other work the
// wall times stretch, this much less.
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Blocks of three levels with a little noise, the same picture on every run.
inline void Fill(image::TDataContainerRGB& c) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::int32_t y = 0; y < c.Height(); ++y) {
        for (std::int32_t x = 0; x < c.Width(); ++x) {
            const float base = 0.5f + 0.3f * static_cast<float>((x / 37 + y / 23) % 3 - 1);
            c.SetPixel(x, y, {base + noise(rng), base * 0.8f + noise(rng), base * 0.6f});
        }
    }
}

}  // namespace corvex::bench
