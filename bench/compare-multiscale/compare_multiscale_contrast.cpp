// Multiscale Contrast speed, ratios from one run: the engine (pre-calculation and a final
// recombination) against the plain single-threaded rendering kept with the tests, one
// slider change on the 500 by 500 preview section (recombination plus bitmap), and the
// pre-calculation of that section (re-run whenever the section moves).
//
//   compare_multiscale_contrast [--width W] [--height H] [--threads N] [--no-literal]
#include <cstdio>
#include <string>

#include "bench/compare-multiscale/bench_support.h"
#include "image/data_container_rgb.h"
#include "platform/parallel_for.h"
#include "plugins/Multiscale/multiscale_contrast_engine.h"
#include "tests/multiscale_contrast/literal_multiscale_contrast.h"

namespace {

using corvex::bench::Clock;
using corvex::bench::CpuSeconds;
using corvex::bench::Fill;
using corvex::bench::Seconds;
using corvex::image::TDataContainerRGB;
namespace mc = corvex::multiscale_contrast;

// Builds default settings and stores one band's values for the global range, with only the first
// value taken as a parameter. This lets the slider loop make fresh settings for each call.
mc::TMultiscaleContrastSettings Settings(float small) {
    mc::TMultiscaleContrastSettings s;
    mc::StoreBandValues(s.Type, mc::TProcessingRange::PR_GLOBAL, small, 30, 20);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const corvex::bench::Options options = corvex::bench::ParseOptions(argc, argv);
    const std::int32_t width = options.width, height = options.height;
    const bool literal = options.literal;
    // Settings(50) is used for the engine, the repeat and the plain rendering alike, so the ratios
    // compare the same work.
    const mc::TMultiscaleContrastSettings settings = Settings(50);
    corvex::NullJobSink sink;

    TDataContainerRGB image(width, height);
    Fill(image);
    mc::MultiscaleContrastEngine engine;
    auto start = Clock::now();
    double cpu = CpuSeconds();
    engine.CalculateWavelets(image, sink);
    const double precalc = Seconds(start);
    // Measured from the same starting point as engine_cpu below, which therefore includes this
    // pre-calculation. The printed recombination time is the difference: for example, 2.6 s minus
    // 2.0 s gives 0.6 s.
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
    // Both clocks restart, so the reused-planes line reports only this second pre-calculation.
    cpu = CpuSeconds();
    engine.CalculateWavelets(image, sink);
    std::printf("engine again (planes reused): pre-calculation %.3f s (cpu %.3f s)\n",
                Seconds(start), CpuSeconds() - cpu);
    // Called once the large engine's timings are printed, before the plain rendering and the
    // preview runs.
    engine.Release();

    if (literal) {
        Fill(image);
        TDataContainerRGB dest(width, height);
        start = Clock::now();
        cpu = CpuSeconds();
        // The plain path builds its planes first and then recombines them into `dest`; both steps
        // fall inside one wall time and one processor time.
        const mc::literal::Planes planes = mc::literal::CalculateWavelets(image);
        mc::literal::DoProcessing(planes, settings, dest);
        const double plain = Seconds(start);
        const double plain_cpu = CpuSeconds() - cpu;
        // engine_cpu covers pre-calculation and recombination, matching the wall denominator
        // precalc + recombine.
        std::printf(
            "plain rendering, 1 thread: %.3f s (cpu %.3f s); ratio plain/engine: wall %.1f, "
            "cpu %.1f\n",
            plain, plain_cpu, plain / (precalc + recombine), plain_cpu / engine_cpu);
    }

    TDataContainerRGB section(500, 500);
    Fill(section);
    mc::MultiscaleContrastEngine preview;
    // A first pre-calculation outside the clock, so the ten timed runs below all reuse the same
    // planes.
    preview.CalculateWavelets(section, sink);
    constexpr int kSections = 10;
    start = Clock::now();
    cpu = CpuSeconds();
    for (int i = 0; i < kSections; ++i) preview.CalculateWavelets(section, sink);
    // Both figures are averaged over the ten runs. For example, 0.3 s of wall time prints 30.0 ms.
    std::printf("pre-calculation of a 500x500 section: %.1f ms (cpu %.1f ms)\n",
                Seconds(start) / kSections * 1000.0, (CpuSeconds() - cpu) / kSections * 1000.0);
    corvex::image::Bitmap24 bitmap;
    // One recombination with a bitmap before timing, so the bitmap's first fill is not counted in
    // the average.
    preview.DoProcessing(section, settings, true, sink, &bitmap);
    constexpr int kChanges = 50;
    start = Clock::now();
    cpu = CpuSeconds();
    for (int i = 0; i < kChanges; ++i) {
        // The first band value runs 0, 2, and so on up to 98. Settings are built inside the timed
        // loop, so their cost is part of each change.
        preview.DoProcessing(section, Settings(static_cast<float>(i) * 2.0f), true, sink, &bitmap);
    }
    std::printf("slider change on 500x500 (recombination and bitmap): %.2f ms (cpu %.2f ms)\n",
                Seconds(start) / kChanges * 1000.0, (CpuSeconds() - cpu) / kChanges * 1000.0);
    return 0;
}
