// Times the deblur solvers on a synthetic grey plane against the plain single-threaded
// rendering of the same solver, in one run, and prints the ratio and the largest difference;
// then times a 500 x 500 preview run of the whole engine.
//
//   compare_deconvolution [--width W] [--height H] [--iterations N] [--threads T]
//                         [--methods lr,vc,...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "image/job_sink.h"
#include "platform/parallel_for.h"
#include "plugins/morrow/deblur_kernels.h"
#include "plugins/morrow/deconvolution_solvers.h"
#include "plugins/morrow/edge_extension.h"
#include "plugins/morrow/gd_engine.h"
#include "tests/morrow/literal_solvers.h"

namespace {

using corvex::morrow::TGDDeconvolutionType;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor seconds of the whole process (all threads) since `since`.
double CpuSeconds(std::clock_t since) { return double(std::clock() - since) / CLOCKS_PER_SEC; }

// A photograph-like test card: smooth gradients, edges and fine texture, 0..1.
std::vector<float> TestCard(int w, int h) {
    // The size is multiplied in std::size_t so large planes do not overflow int; the plane is
    // row-major, index y * w + x.
    std::vector<float> p(std::size_t(w) * h);
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Linear congruential step with a fixed seed, so the card and its noise are identical
            // in every run and every solver sees the same input.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 give a value in [0, 1); subtracting 0.5 centres it,
            // so the noise term below moves a sample by at most 0.025 either way.
            const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            float v = 0.5f + 0.25f * std::sin(x * 0.013f) * std::cos(y * 0.011f);
            // Blocks of 97 by 89 pixels alternate like a checkerboard, every other one raised by
            // 0.15 to make hard edges; with the 0.25..0.75 gradient and the noise, values stay
            // within 0.225..0.925.
            if (((x / 97) + (y / 89)) % 2 == 0) v += 0.15f;
            v += 0.05f * noise;
            p[std::size_t(y) * w + x] = std::clamp(v, 0.0f, 1.0f);
        }
    }
    return p;
}

struct Method {
    const char* word;
    TGDDeconvolutionType type;
};
constexpr Method kMethods[] = {{"vc", TGDDeconvolutionType::GD_VC},
                               {"jvc", TGDDeconvolutionType::GD_JVC},
                               {"lw", TGDDeconvolutionType::GD_LW},
                               {"lr", TGDDeconvolutionType::GD_LR},
                               {"me", TGDDeconvolutionType::GD_ME},
                               {"tv", TGDDeconvolutionType::GD_TV},
                               {"wd", TGDDeconvolutionType::GD_WD}};

}  // namespace

int main(int argc, char** argv) {
    int width = 1600, height = 1200, threads = 2, iterations = 10;
    std::string methods = "lr";
    // Arguments are read as flag-value pairs; an unknown flag is skipped along with its value, and
    // a final flag with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--width") width = std::atoi(value);
        else if (flag == "--height") height = std::atoi(value);
        else if (flag == "--threads") threads = std::atoi(value);
        else if (flag == "--iterations") iterations = std::atoi(value);
        else if (flag == "--methods") methods = value;
    }
    // Set before any solver runs, so every parallel call below uses this many threads.
    corvex::SetParallelThreadCount(threads);
    const std::vector<float> card = TestCard(width, height);
    corvex::morrow::PadGeometry geo;
    // The solvers work on the extended plane, so the kernel, the observed data and every buffer
    // below use its size ew by eh rather than the card's.
    const corvex::morrow::WorkPlane padded =
        corvex::morrow::PadPlane(card.data(), width, height, &geo);
    const int ew = padded.Width(), eh = padded.Height();
    std::vector<float> kernel(std::size_t(ew) * eh);
    corvex::morrow::CreateParametricPSF(kernel.data(), ew, eh, 2.0f, 1.0f, 0.0f, 2.0f);
    // A separate copy of the extended samples that both solvers start from, so each gets identical
    // input whatever the other wrote.
    const std::vector<float> observed(padded.Re(), padded.Re() + padded.SampleCount());

    std::printf("image %dx%d grey (extended %dx%d), parametric kernel size 2, %d iterations, "
                "%d threads\n",
                width, height, ew, eh, iterations, threads);
    std::printf("%-7s %10s %12s %8s %10s %12s %8s %12s\n", "solver", "ours [s]", "literal [s]",
                "ratio", "ours cpu", "literal cpu", "ratio", "max |diff|");
    std::stringstream list(methods);
    std::string word;
    while (std::getline(list, word, ',')) {
        const Method* m = nullptr;
        for (const Method& candidate : kMethods) {
            if (word == candidate.word) m = &candidate;
        }
        // Words not in kMethods are skipped silently; a word listed twice is timed twice.
        if (m == nullptr) continue;
        // The same settings go to both solvers, so the difference column compares two renderings
        // of one computation.
        const corvex::morrow::SolverSettings s{m->type, iterations, 1.0f, 10.0f};
        corvex::NullJobSink sink;

        // The timed span includes building the solver and copying kernel and input, so setup
        // counts against ours, as the copy of observed counts against the literal run.
        auto start = std::chrono::steady_clock::now();
        // std::clock counts processor time of all threads, so with several threads the cpu column
        // can exceed the wall-clock one.
        std::clock_t cpu_start = std::clock();
        corvex::morrow::DeconvolutionSolvers solvers(ew, eh);
        std::memcpy(solvers.KernelPlane(), kernel.data(), kernel.size() * sizeof(float));
        corvex::morrow::WorkPlane ours(ew, eh, false);
        std::memcpy(ours.Re(), observed.data(), observed.size() * sizeof(float));
        solvers.Solve(ours, s, sink);
        const double ours_s = Seconds(start);
        const double ours_cpu = CpuSeconds(cpu_start);

        start = std::chrono::steady_clock::now();
        cpu_start = std::clock();
        std::vector<float> literal = observed;
        corvex::morrow::literal::Solve(literal, ew, eh, kernel, s, sink);
        const double literal_s = Seconds(start);
        const double literal_cpu = CpuSeconds(cpu_start);

        // Largest absolute difference over the whole extended plane, taken in double; both results
        // share the same row-major layout of ew * eh samples.
        double diff = 0.0;
        for (std::size_t i = 0; i < literal.size(); ++i) {
            diff = std::max(diff, std::fabs(double{literal[i]} - ours.Re()[i]));
        }
        // Ratios are literal over ours, so a value above 1 means ours is faster: 12 s literal
        // against 3 s ours prints 4.0.
        std::printf("%-7s %10.2f %12.2f %8.1f %10.2f %12.2f %8.1f %12.2e\n", m->word, ours_s,
                    literal_s, literal_s / ours_s, ours_cpu, literal_cpu, literal_cpu / ours_cpu,
                    diff);
    }

    // The dialog's preview: a 500 x 500 section, 10 Lucy-Richardson iterations, luminance.
    corvex::image::TDataContainerRGB section(500, 500);
    // Copies the card's top-left 500 by 500 corner, so the card must be at least that large; the
    // channels get v, 0.8 v and 0.6 v so they differ.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const float v = card[std::size_t(y) * width + x];
            section.SetPixel(x, y, {v, v * 0.8f, v * 0.6f});
        }
    corvex::morrow::GDSettings preview;
    preview.Solver = {TGDDeconvolutionType::GD_LR, 10, 1.0f, 10.0f};
    corvex::NullJobSink sink;
    corvex::image::Bitmap24 bitmap;
    const auto start = std::chrono::steady_clock::now();
    corvex::morrow::RunGeneralDeconvolution(section, preview, true, sink, &bitmap);
    std::printf("preview 500x500, 10 Lucy-Richardson iterations: %.3f s\n", Seconds(start));
    return 0;
}
