// A test DLL that runs every vector kernel family at every level the processor has and
// compares each with the baseline level: the shared convolution and the Denoise patch
// steps bit for bit, the real-input FFT (which may fuse multiply-adds) by its round trip. The checks
// run below a stack moved by 16-byte steps, so a kernel that kept a 32- or 64-byte vector
// on the stack with an aligned move would fault on one of the offsets. Never shipped.
#include <windows.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "math/blur_separable.h"
#include "math/fft_2d.h"
#include "platform/cpu_dispatch.h"
#include "plugins/Denoise/denoise_engine.h"

namespace {

using corvex::SimdLevel;

std::vector<float> Random(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::vector<float> v(count);
    for (float& f : v) f = value(rng);
    return v;
}

std::vector<float> Convolve() {
    constexpr int kWidth = 257, kHeight = 67;
    std::vector<float> taps(31);
    for (int j = 0; j < 31; ++j) taps[j] = std::exp(-(j - 15) * (j - 15) / 40.0f);
    const std::vector<float> src = Random(kWidth * kHeight, 1);
    std::vector<float> out(src.size());
    corvex::math::SeparableBlur(corvex::math::detail::MakeConvolveTaps(taps, 0.1f), kWidth)
        .Apply(src.data(), out.data(), kWidth, kHeight);
    return out;
}

double FftRoundTripError() {
    constexpr int kWidth = 96, kHeight = 60;
    const std::vector<float> re0 = Random(kWidth * kHeight, 2);
    std::vector<float> re = re0, im(re0.size());
    corvex::math::ForwardFFT2D(re.data(), im.data(), kWidth, kHeight);
    corvex::math::InverseFFT2D(re.data(), im.data(), kWidth, kHeight);
    double worst = 0.0;
    for (std::size_t i = 0; i < re.size(); ++i) {
        worst = std::max(worst, std::fabs(double{re[i]} - re0[i]));
    }
    return worst;
}

std::vector<float> Denoise() {
    constexpr std::size_t kWidth = 70, kHeight = 45, kSamples = kWidth * kHeight;
    corvex::image::TDataContainerRGB image(kWidth, kHeight);
    const std::vector<float> noise = Random(3 * kSamples, 4);
    float* const planes[3] = {image.RedPlane(), image.GreenPlane(), image.BluePlane()};
    for (int c = 0; c < 3; ++c) std::memcpy(planes[c], noise.data() + c * kSamples, kSamples * 4);
    corvex::NullJobSink sink;
    corvex::denoise::DenoiseWholeImage(image, corvex::denoise::SettingsFromEditValues(40, 30), sink);
    std::vector<float> out(3 * kSamples);
    for (int c = 0; c < 3; ++c) std::memcpy(out.data() + c * kSamples, planes[c], kSamples * 4);
    return out;
}

// Checks every level; returns the number of failures and appends one line per level.
__attribute__((noinline)) int CheckLevels(std::string& report) {
    int failures = 0;
    corvex::UseSimdLevel(SimdLevel::kBaseline);
    const std::vector<float> convolved = Convolve();
    const std::vector<float> denoised = Denoise();
    for (SimdLevel level : corvex::kSimdLevels) {
        if (!corvex::UseSimdLevel(level)) continue;
        const bool convolution = Convolve() == convolved;
        const double fft_error = FftRoundTripError();
        const bool denoise = Denoise() == denoised;
        const bool ok = convolution && fft_error < 1e-5 && denoise;
        char line[160];
        std::snprintf(line, sizeof line, "%s %s: convolution %s, fft round trip %.2g, denoise %s\n",
                      ok ? "PASS" : "FAIL", corvex::SimdLevelName(level),
                      convolution ? "same" : "DIFFERENT", fft_error, denoise ? "same" : "DIFFERENT");
        report += line;
        if (!ok) ++failures;
    }
    corvex::UseBestSimdLevel();
    return failures;
}

}  // namespace

// Runs the checks below `shift` 16-byte steps of stack; writes the report (NUL-terminated,
// cut to `size`) and returns the number of failed levels.
extern "C" __declspec(dllexport) int CheckWideKernels(int shift, char* report, int size) {
    volatile char* pad = static_cast<volatile char*>(alloca(16 * static_cast<std::size_t>(shift)));
    if (shift > 0) pad[0] = 0;
    std::string text;
    const int failures = CheckLevels(text);
    if (size > 0) {
        std::snprintf(report, static_cast<std::size_t>(size), "%s", text.c_str());
    }
    return failures;
}
