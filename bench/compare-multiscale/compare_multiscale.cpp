// Multiscale Sharpen speed, ratios from one run: the engine (pre-calculation and a final
// recombination) against the plain single-threaded rendering on a large RGB image, and one
// slider change on the 500 by 500 preview section (recombination plus bitmap).
//
//   compare_multiscale [--width W] [--height H] [--threads N] [--no-literal]
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/compare-multiscale/bench_support.h"
#include "image/data_container_rgb.h"
#include "platform/parallel_for.h"
#include "plugins/tessel/tessel_engine.h"
#include "tests/tessel/literal_tessel.h"

namespace {

using corvex::bench::Clock;
using corvex::bench::CpuSeconds;
using corvex::bench::Fill;
using corvex::bench::Seconds;
using corvex::image::TDataContainerRGB;
using corvex::tessel::TesselEngine;
using corvex::tessel::TTSLFilter;
using corvex::tessel::TTSLSettings;

}  // namespace

// Times the engine on the large filled picture, then optionally the single-threaded plain
// rendering of the same pixels, then 50 preview slider changes. It prints each result on its own
// line.
int main(int argc, char** argv) {
    const corvex::bench::Options options = corvex::bench::ParseOptions(argc, argv);
    const std::int32_t width = options.width, height = options.height;
    const bool literal = options.literal;
    // One settings value serves every run below, so the engine and the plain rendering do the same
    // filtering and their ratio compares like with like.
    const TTSLSettings settings =
        corvex::tessel::SettingsFromAdjustments({0, 60, 40, 0, 0}, 100, TTSLFilter::TSL_LORENTZIAN);
    corvex::NullJobSink sink;

    TDataContainerRGB image(width, height);
    Fill(image);
    TesselEngine engine;
    auto start = Clock::now();
    // The processor clock starts once here, so engine_cpu spans both the pre-calculation and the
    // recombination.
    double cpu = CpuSeconds();
    engine.CalculateWavelets(image, settings.Filter, sink);
    const double precalc = Seconds(start);
    start = Clock::now();
    // The full-image pass runs with false and no bitmap, unlike the preview loop below, which
    // passes true and a Bitmap24.
    engine.DoProcessing(image, settings, false, sink, nullptr);
    const double recombine = Seconds(start);
    const double engine_cpu = CpuSeconds() - cpu;
    std::printf(
        "engine %dx%d, %d threads: pre-calculation %.3f s, recombination %.3f s (cpu %.3f s)\n",
        width, height, corvex::ParallelThreadCount(), precalc, recombine, engine_cpu);
    // A second pre-calculation of the same size reuses the planes.
    start = Clock::now();
    // This run is printed on its own and is not part of any ratio.
    engine.CalculateWavelets(image, settings.Filter, sink);
    std::printf("engine again (planes reused): pre-calculation %.3f s\n", Seconds(start));

    if (literal) {
        // Refilled so the plain rendering starts from the same fixed picture Fill makes, whatever
        // the engine runs left in `image`.
        Fill(image);
        TDataContainerRGB dest(width, height);
        start = Clock::now();
        cpu = CpuSeconds();
        const auto layers = corvex::tessel::literal::CalculateWavelets(image, settings.Filter);
        corvex::tessel::literal::DoProcessing(image, layers, settings, dest);
        const double plain = Seconds(start);
        const double plain_cpu = CpuSeconds() - cpu;
        // The wall ratio divides by the engine's two phases together. For example, plain 12 s
        // against 1.5 s plus 0.5 s prints 6.0.
        std::printf(
            "plain rendering, 1 thread: %.3f s (cpu %.3f s); ratio plain/engine: wall %.1f, "
            "cpu %.1f\n",
            plain, plain_cpu, plain / (precalc + recombine), plain_cpu / engine_cpu);
    }

    TDataContainerRGB section(500, 500);
    Fill(section);
    TesselEngine preview;
    // The preview's pre-calculation and a first DoProcessing run before the clock starts, so
    // first-use costs stay out of the per-change average.
    preview.CalculateWavelets(section, settings.Filter, sink);
    corvex::image::Bitmap24 bitmap;
    preview.DoProcessing(section, settings, true, sink, &bitmap);
    constexpr int kChanges = 50;
    start = Clock::now();
    for (int i = 0; i < kChanges; ++i) {
        TTSLSettings s = settings;
        // D1 steps through 0, 0.02, and so on up to 0.98, so every call gets settings that differ
        // from the one before.
        s.D1 = static_cast<float>(i) / kChanges;
        preview.DoProcessing(section, s, true, sink, &bitmap);
    }
    // Average per change in milliseconds: for example, 0.4 s over 50 changes prints 8.00 ms.
    std::printf("slider change on 500x500 (recombination and bitmap): %.2f ms\n",
                Seconds(start) / kChanges * 1000.0);
    return 0;
}
