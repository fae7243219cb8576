// Wavelet Sharpen speed, ratios from one run: the engine (pre-calculation and a final
// recombination) and the whole-image job against the plain single-threaded rendering
// kept with the tests on a large RGB image, then, on the 500 by 500 preview section, one slider
// change (recombination plus bitmap) and one section's pre-calculation, in milliseconds: the
// first one into fresh planes and then the average of later ones into the same planes.
//
//   compare_wavelet [--width W] [--height H] [--threads N] [--no-literal]
#include <cstdio>
#include <string>

#include "bench/compare-multiscale/bench_support.h"
#include "image/data_container_rgb.h"
#include "platform/parallel_for.h"
#include "plugins/kavel/whole_image_sharpen.h"
#include "plugins/kavel/kavel_engine.h"
#include "tests/kavel/literal_kavel.h"

namespace {

using corvex::bench::Clock;
using corvex::bench::CpuSeconds;
using corvex::bench::Fill;
using corvex::bench::Seconds;
using corvex::image::TDataContainerRGB;
using corvex::kavel::KavelEngine;
using corvex::kavel::KavelSettings;

}  // namespace

int main(int argc, char** argv) {
    const corvex::bench::Options options = corvex::bench::ParseOptions(argc, argv);
    const std::int32_t width = options.width, height = options.height;
    const bool literal = options.literal;
    const KavelSettings settings = corvex::kavel::SettingsFromAdjustments({40, 30, 0, 0, 0}, false);
    corvex::NullJobSink sink;

    TDataContainerRGB image(width, height);
    Fill(image);
    KavelEngine engine;
    auto start = Clock::now();
    double cpu = CpuSeconds();
    engine.CalculateWavelets(image, sink);
    const double precalc = Seconds(start);
    start = Clock::now();
    engine.DoProcessing(image, settings, false, sink, nullptr);
    const double recombine = Seconds(start);
    const double engine_cpu = CpuSeconds() - cpu;
    std::printf(
        "engine %dx%d, %d threads: pre-calculation %.3f s, recombination %.3f s (cpu %.3f s)\n",
        width, height, corvex::ParallelThreadCount(), precalc, recombine, engine_cpu);
    // A second run of the same size reuses the planes: no fresh pages to fault in.
    start = Clock::now();
    cpu = CpuSeconds();
    engine.CalculateWavelets(image, sink);
    const double precalc_again = Seconds(start);
    engine.DoProcessing(image, settings, false, sink, nullptr);
    std::printf("engine again (planes reused): pre-calculation %.3f s, total %.3f s (cpu %.3f s)\n",
                precalc_again, Seconds(start), CpuSeconds() - cpu);

    // The whole-image job of the command-line tool: the same pixels.
    Fill(image);
    start = Clock::now();
    cpu = CpuSeconds();
    corvex::kavel::SharpenWholeImage(image, settings, sink);
    const double job = Seconds(start);
    const double job_cpu = CpuSeconds() - cpu;
    std::printf("whole-image job: %.3f s (cpu %.3f s)\n", job, job_cpu);

    if (literal) {
        Fill(image);
        TDataContainerRGB dest(width, height);
        start = Clock::now();
        cpu = CpuSeconds();
        const auto planes = corvex::kavel::literal::CalculateWavelets(image);
        corvex::kavel::literal::DoProcessing(planes, settings, dest);
        const double plain = Seconds(start);
        const double plain_cpu = CpuSeconds() - cpu;
        std::printf(
            "plain rendering, 1 thread: %.3f s (cpu %.3f s); ratio plain/engine: wall %.1f, "
            "cpu %.1f\n",
            plain, plain_cpu, plain / (precalc + recombine), plain_cpu / engine_cpu);
        std::printf("ratio plain/whole-image job: wall %.1f, cpu %.1f\n", plain / job,
                    plain_cpu / job_cpu);
    }

    TDataContainerRGB section(500, 500);
    Fill(section);
    KavelEngine preview;
    // The dialog's first section: fresh planes, as when the dialog opens.
    start = Clock::now();
    preview.CalculateWavelets(section, sink);
    std::printf("first section pre-calculation on 500x500 (fresh planes): %.2f ms\n",
                Seconds(start) * 1000.0);
    corvex::image::Bitmap24 bitmap;
    preview.DoProcessing(section, settings, true, sink, &bitmap);
    constexpr int kRuns = 50;
    start = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        KavelSettings s = settings;
        s.Sharpening[0] = static_cast<float>(i);
        preview.DoProcessing(section, s, true, sink, &bitmap);
    }
    std::printf("slider change on 500x500 (recombination and bitmap): %.2f ms\n",
                Seconds(start) / kRuns * 1000.0);
    // A moved section: another 500 by 500 of the image, pre-calculated into the same planes.
    TDataContainerRGB moved(500, 500);
    Fill(moved);
    moved.SetPixel(0, 0, {0.1f, 0.2f, 0.3f});
    start = Clock::now();
    for (int i = 0; i < kRuns; ++i) preview.CalculateWavelets(i % 2 ? section : moved, sink);
    std::printf("section pre-calculation on 500x500: %.2f ms\n", Seconds(start) / kRuns * 1000.0);
    return 0;
}
