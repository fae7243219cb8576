// Multiscale Contrast speed, ratios from one run: the engine (pre-calculation and a final
// recombination) against the plain single-threaded rendering kept with the tests, one
// slider change on the 500 by 500 preview section (recombination plus bitmap), and the
// pre-calculation of that section (re-run whenever the section moves).
//
//   compare_multiscale_contrast [--width W] [--height H] [--threads N] [--no-literal]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "image/data_container_rgb.h"
#include "platform/parallel_for.h"
#include "plugins/Multiscale/multiscale_contrast_engine.h"
#include "tests/multiscale_contrast/literal_multiscale_contrast.h"

namespace {

using Clock = std::chrono::steady_clock;
using corvex::image::TDataContainerRGB;
namespace mc = corvex::multiscale_contrast;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of the whole process, all threads.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void Fill(TDataContainerRGB& c) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::int32_t y = 0; y < c.Height(); ++y) {
        for (std::int32_t x = 0; x < c.Width(); ++x) {
            const float base = 0.5f + 0.3f * static_cast<float>((x / 37 + y / 23) % 3 - 1);
            c.SetPixel(x, y, {base + noise(rng), base * 0.8f + noise(rng), base * 0.6f});
        }
    }
}

mc::TMultiscaleContrastSettings Settings(float small) {
    mc::TMultiscaleContrastSettings s;
    mc::StoreBandValues(s.Type, mc::TProcessingRange::PR_GLOBAL, small, 30, 20);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::int32_t width = 4000, height = 3000;
    int threads = 0;
    bool literal = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
        if (arg == "--height" && i + 1 < argc) height = std::atoi(argv[++i]);
        if (arg == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        if (arg == "--no-literal") literal = false;
    }
    if (threads > 0) corvex::SetParallelThreadCount(threads);
    const mc::TMultiscaleContrastSettings settings = Settings(50);
    corvex::NullJobSink sink;

    TDataContainerRGB image(width, height);
    Fill(image);
    mc::MultiscaleContrastEngine engine;
    auto start = Clock::now();
    double cpu = CpuSeconds();
    engine.CalculateWavelets(image, sink);
    const double precalc = Seconds(start);
    const double precalc_cpu = CpuSeconds() - cpu;
    start = Clock::now();
    engine.DoProcessing(image, settings, false, sink, nullptr);
    const double recombine = Seconds(start);
    const double engine_cpu = CpuSeconds() - cpu;
    std::printf(
        "engine %dx%d, %d threads: pre-calculation %.3f s (cpu %.3f s), recombination %.3f s "
        "(cpu %.3f s)\n",
        width, height, corvex::ParallelThreadCount(), precalc, precalc_cpu, recombine,
        engine_cpu - precalc_cpu);
    start = Clock::now();
    cpu = CpuSeconds();
    engine.CalculateWavelets(image, sink);
    std::printf("engine again (planes reused): pre-calculation %.3f s (cpu %.3f s)\n",
                Seconds(start), CpuSeconds() - cpu);
    engine.Release();

    if (literal) {
        Fill(image);
        TDataContainerRGB dest(width, height);
        start = Clock::now();
        cpu = CpuSeconds();
        const mc::literal::Planes planes = mc::literal::CalculateWavelets(image);
        mc::literal::DoProcessing(planes, settings, dest);
        const double plain = Seconds(start);
        const double plain_cpu = CpuSeconds() - cpu;
        std::printf(
            "plain rendering, 1 thread: %.3f s (cpu %.3f s); ratio plain/engine: wall %.1f, "
            "cpu %.1f\n",
            plain, plain_cpu, plain / (precalc + recombine), plain_cpu / engine_cpu);
    }

    TDataContainerRGB section(500, 500);
    Fill(section);
    mc::MultiscaleContrastEngine preview;
    preview.CalculateWavelets(section, sink);
    constexpr int kSections = 10;
    start = Clock::now();
    cpu = CpuSeconds();
    for (int i = 0; i < kSections; ++i) preview.CalculateWavelets(section, sink);
    std::printf("pre-calculation of a 500x500 section: %.1f ms (cpu %.1f ms)\n",
                Seconds(start) / kSections * 1000.0, (CpuSeconds() - cpu) / kSections * 1000.0);
    corvex::image::Bitmap24 bitmap;
    preview.DoProcessing(section, settings, true, sink, &bitmap);
    constexpr int kChanges = 50;
    start = Clock::now();
    cpu = CpuSeconds();
    for (int i = 0; i < kChanges; ++i) {
        preview.DoProcessing(section, Settings(static_cast<float>(i) * 2.0f), true, sink, &bitmap);
    }
    std::printf("slider change on 500x500 (recombination and bitmap): %.2f ms (cpu %.2f ms)\n",
                Seconds(start) / kChanges * 1000.0, (CpuSeconds() - cpu) / kChanges * 1000.0);
    return 0;
}
