// Times Lucy-Richardson on a synthetic grey image: the engine (SIMD passes on the shared
// pool) against the plain single-threaded rendering of the same method, in one run, and
// prints the ratio and the largest difference between the two results.
//
//   compare_halden [--width W] [--height H] [--iterations N[,N...]] [--threads T]
//                  [--literal-up-to N]
//
// The plain rendering is slow (minutes for 100 iterations on 12 megapixels); iteration
// counts above --literal-up-to time it per iteration on a shorter run and scale, and say so.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cpu_dispatch.h"
#include "platform/parallel_for.h"
#include "plugins/halden/sd_deconvolution.h"
#include "tests/halden/literal_deconvolution.h"

namespace {

using corvex::halden::SDDeconvolutionSettings;
using corvex::halden::TSDDeconvolutionType;
namespace lit = corvex::halden::literal;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A photograph-like test card: smooth gradients, edges and fine texture, 0..1.
lit::Plane TestCard(int w, int h) {
    lit::Plane p(w, h);
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Fixed-seed linear congruential step, so the card is identical each run; the top 24
            // bits over 2^24 give [0, 1), shifted to [-0.5, 0.5) and scaled below to at most 0.025
            // either way.
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            float v = 0.5f + 0.25f * std::sin(x * 0.013f) * std::cos(y * 0.011f);
            // Checkerboard blocks of 97 by 89 pixels, every other one raised by 0.15, give hard
            // edges.
            if (((x / 97) + (y / 89)) % 2 == 0) v += 0.15f;
            v += 0.05f * noise;
            p.at(x, y) = std::clamp(v, 0.0f, 1.0f);
        }
    }
    return p;
}

// One settings builder serves both the engine and the plain rendering, so both compute the same
// Lucy-Richardson with a Gaussian PSF, strength 2 and no halo suppression.
SDDeconvolutionSettings LucyRichardson(int iterations) {
    SDDeconvolutionSettings s;
    s.DeconvolutionType = TSDDeconvolutionType::Lucy_Richardson;
    s.Iterations = iterations;
    s.PSFCurveWidth = 2.0f;
    s.PSFType = corvex::math::TPSFType::PSF_GAUSSIAN;
    s.DeconvolutionStrength = 2.0f;
    s.SuppressHalos = false;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 4000, height = 3000, threads = 2, literal_up_to = 10;
    std::vector<int> counts = {10, 100};
    // Flag-value pairs; unknown flags are skipped with their value and a trailing flag alone is
    // ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--width")
            width = std::atoi(value);
        else if (flag == "--height")
            height = std::atoi(value);
        else if (flag == "--threads")
            threads = std::atoi(value);
        else if (flag == "--literal-up-to")
            literal_up_to = std::atoi(value);
        else if (flag == "--iterations") {
            // A given list replaces the default {10, 100}: --iterations 5,20 runs 5 and then 20.
            counts.clear();
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) counts.push_back(std::atoi(item.c_str()));
        }
    }
    corvex::SetParallelThreadCount(threads);
    const lit::Plane card = TestCard(width, height);
    std::printf("image %dx%d grey, Gaussian kernel size 2, strength 2, %d threads, %s passes\n",
                width, height, threads, corvex::SimdLevelName(corvex::ActiveSimdLevel()));
    std::printf("%-10s %12s %14s %10s %12s\n", "iterations", "ours [s]", "literal [s]", "ratio",
                "max |diff|");

    double literal_per_iteration = 0.0;
    for (int n : counts) {
        // A fresh container for each count, since the engine works in place; the card goes into
        // the first channel with the other two at zero.
        corvex::image::TDataContainerYUV data(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) data.ScanLine(y)[x] = {card.at(x, y), 0.0f, 0.0f};
        }
        corvex::NullJobSink sink;
        auto start = std::chrono::steady_clock::now();
        corvex::halden::RunSDDeconvolution(data, LucyRichardson(n), false, sink, nullptr);
        const double ours = Seconds(start);

        double literal = 0.0;
        // NaN until measured, so a scaled row prints nan in the difference column.
        float max_diff = NAN;
        const bool measured = n <= literal_up_to;
        if (measured) {
            lit::Yuv image{card, lit::Plane(), lit::Plane()};
            int reports = 0;
            start = std::chrono::steady_clock::now();
            const lit::Plane expected = lit::Run(image, LucyRichardson(n), &reports);
            literal = Seconds(start);
            // Kept for the scaled rows below; max(n, 1) keeps n = 0 from dividing by zero.
            literal_per_iteration = literal / std::max(n, 1);
            max_diff = 0.0f;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Compares the engine's first channel with the plain result at every pixel.
                    max_diff =
                        std::max(max_diff, std::fabs(data.ScanLine(y)[x].y - expected.at(x, y)));
                }
            }
        } else {
            // Scaled from the last measured count, so measured counts must come first: with the
            // defaults, 10 iterations taking 30 s give 3 s each and 100 iterations show as 300 s.
            // With no earlier measurement the estimate is 0.
            literal = literal_per_iteration * n;
        }
        // An asterisk marks a scaled time; the ratio is literal over ours, so above 1 means ours
        // is faster.
        std::printf("%-10d %12.3f %13.2f%s %10.1f %12.2g\n", n, ours, literal, measured ? " " : "*",
                    literal / ours, static_cast<double>(max_diff));
    }
    std::printf("* scaled from the measured time per iteration of the plain rendering\n");
    return 0;
}
