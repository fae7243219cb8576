// Our whole-image denoise job against OpenCV's contrib dctDenoising on the same noisy
// 12-megapixel RGB image (noise sigma 15 in 8-bit units; thresholds 3 x 15 = 45 for both
// channels, that library's rule), 2 threads, one run each; plus a 500 by 500 preview and
// the job's peak memory. Prints a table. Not a test: nothing here asserts a time.
//
// Usage: compare_denoise [WIDTH HEIGHT] [--no-opencv]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/xphoto.hpp>
#include <random>
#include <string>
#include <vector>

#include "host/host_image.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "platform/cpu_dispatch.h"
#include "platform/parallel_for.h"
#include "plugins/Denoise/denoise_engine.h"
#include "plugins/Denoise/denoise_host.h"
#include "plugins/Denoise/patch_sums.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User plus system processor time of the whole process, all threads included, from getrusage;
// callers subtract two readings.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

// Resident set size and its peak, in MiB, from /proc/self/status.
double StatusMiB(const char* key) {
    // Each line holds a key, spaces, a number and a kB unit; std::stod skips the spaces and stops
    // at the unit, and dividing kB by 1024 gives MiB. A key that is not found, or a file that
    // cannot be opened, gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    }
    return -1.0;
}

void ResetPeakRss() {
    // On Linux, writing 5 to clear_refs resets the process's peak resident size (VmHWM) to its
    // current size, so a later VmHWM reading shows only the peak reached since.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// A clean picture with smooth shading, edges and fine texture, 8-bit RGB interleaved.
std::vector<std::uint8_t> CleanImage(int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Smooth shading, a brighter disc of radius h/4 around (0.6 w, 0.4 h), 40 by 60 pixel
            // stripes and a fine sine texture, mixed differently per channel; each value is
            // clamped to 0..1 before scaling to 0..255.
            const double shade = 0.5 + 0.3 * std::sin(x * 0.004) * std::cos(y * 0.005);
            const double disc = std::hypot(x - w * 0.6, y - h * 0.4) < h * 0.25 ? 0.2 : 0.0;
            const double stripes = ((x / 40 + y / 60) % 2) ? 0.08 : -0.08;
            const double texture = 0.03 * std::sin(x * 0.3 + y * 0.2);
            const double v[3] = {shade + disc + stripes, shade - disc * 0.5 + texture,
                                 0.8 - shade + stripes * 0.5};
            for (int c = 0; c < 3; ++c) {
                rgb[(std::size_t(y) * w + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(v[c], 0.0, 1.0) * 255.0));
            }
        }
    }
    return rgb;
}

double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    // Mean squared error over n samples against the 8-bit peak of 255; identical buffers give zero
    // error and so an infinite result.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / n));
}

}  // namespace

int main(int argc, char** argv) {
    int w = 4000, h = 3000;
    bool opencv = true;
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-opencv") {
            opencv = false;
        } else {
            numbers.emplace_back(argv[i]);
        }
    }
    // Exactly two non-flag arguments set the size; any other count keeps 4000 by 3000.
    if (numbers.size() == 2) {
        w = std::stoi(numbers[0]);
        h = std::stoi(numbers[1]);
    }
    constexpr int kThreads = 2;
    constexpr double kNoise = 15.0;
    corvex::SetParallelThreadCount(kThreads);
    // Our pool and OpenCV get the same thread count, so the timings compare like with like.
    cv::setNumThreads(kThreads);

    const std::size_t samples = std::size_t(w) * h * 3;
    const std::vector<std::uint8_t> clean = CleanImage(w, h);
    std::vector<std::uint8_t> noisy(samples);
    // Fixed seed, so the noisy image is the same every run; each sample gets Gaussian noise of
    // sigma 15, rounded and clamped to 0..255 as long before narrowing.
    std::mt19937 rng(15);
    std::normal_distribution<double> gauss(0.0, kNoise);
    for (std::size_t i = 0; i < samples; ++i) {
        noisy[i] =
            static_cast<std::uint8_t>(std::clamp(std::lround(clean[i] + gauss(rng)), 0L, 255L));
    }
    std::printf("image %d x %d RGB 8-bit, noise sigma %.0f, thresholds %.0f, %d threads, %s\n", w,
                h, kNoise, 3 * kNoise, kThreads,
                corvex::SimdLevelName(corvex::ActiveSimdLevel()));
    std::printf("noisy input PSNR %.2f dB\n\n", Psnr(noisy.data(), clean.data(), samples));

    const auto settings = corvex::denoise::SettingsFromEditValues(3 * kNoise, 3 * kNoise);
    corvex::NullJobSink sink;

    // Peak memory of the whole-image job over its source container.
    double job_peak_mib = 0.0, container_mib = 0.0;
    {
        corvex::host::HostImage host;
        host.inData = noisy.data();
        host.BPP = 24;
        host.PS_Width = w;
        host.PS_Height = h;
        host.Stride = w * 3;
        auto container = corvex::denoise::ContainerFromHost(host);
        // Three float planes of the source size: for 4000 by 3000 that is 3 * 12,000,000 * 4
        // bytes, about 137.3 MiB.
        container_mib = 3.0 * w * h * sizeof(float) / (1024.0 * 1024.0);
        // Order matters: the container already exists when RSS is read, and the peak is reset just
        // before the job, so the peak minus this reading is the job's own extra memory.
        const double before = StatusMiB("VmRSS:");
        ResetPeakRss();
        corvex::denoise::DenoiseWholeImage(*container, settings, sink);
        job_peak_mib = StatusMiB("VmHWM:") - before;
    }

    // Ours: exactly the dialog's OK path, host buffer in, host buffer out.
    std::vector<std::uint8_t> ours(samples);
    corvex::host::HostImage host;
    host.inData = noisy.data();
    host.outData = ours.data();
    host.BPP = 24;
    host.PS_Width = w;
    host.PS_Height = h;
    host.Stride = w * 3;
    host.OutStride = w * 3;
    auto start = Clock::now();
    // A difference of two process-wide readings, so it includes the work of every pool thread.
    double cpu = CpuSeconds();
    corvex::denoise::RunDenoiseOnHost(host, settings, sink);
    const double ours_s = Seconds(start);
    const double ours_cpu = CpuSeconds() - cpu;

    // Engine alone, on a container already filled (a second job, memory warm).
    auto container = corvex::denoise::ContainerFromHost(host);
    start = Clock::now();
    corvex::denoise::DenoiseWholeImage(*container, settings, sink);
    const double engine_s = Seconds(start);

    // A 500 by 500 preview, as the Preview button runs it (container already converted).
    double preview_s = 1e9;
    // Best of five: preview_s starts at 1e9 so the first run replaces it, and later runs keep the
    // minimum. For 4000 by 3000 the section spans x 1333..1833 and y 1000..1500.
    for (int i = 0; i < 5; ++i) {
        start = Clock::now();
        corvex::denoise::DenoisePreview(*container, {w / 3, h / 3, w / 3 + 500, h / 3 + 500},
                                        settings, sink);
        preview_s = std::min(preview_s, Seconds(start));
    }

    double cv_s = 0.0, cv_cpu = 0.0, cv_psnr = 0.0;
    if (opencv) {
        // The Mat wraps the noisy buffer without copying it; dctDenoising gets sigma 15 and a
        // patch size of 8.
        cv::Mat src(h, w, CV_8UC3, noisy.data());
        cv::Mat dst;
        start = Clock::now();
        cpu = CpuSeconds();
        cv::xphoto::dctDenoising(src, dst, kNoise, 8);
        cv_s = Seconds(start);
        cv_cpu = CpuSeconds() - cpu;
        cv::Mat dst8;
        // Converted to 8-bit three-channel so its PSNR is measured on the same scale as ours.
        dst.convertTo(dst8, CV_8UC3);
        cv_psnr = Psnr(dst8.ptr<std::uint8_t>(), clean.data(), samples);
    }

    const double ours_psnr = Psnr(ours.data(), clean.data(), samples);
    std::printf("%-34s %10s %10s %10s\n", "", "wall s", "cpu s", "PSNR dB");
    std::printf("%-34s %10.3f %10.3f %10.2f\n", "corvex (OK path, host buffers)", ours_s, ours_cpu,
                ours_psnr);
    std::printf("%-34s %10.3f %10s %10s\n", "corvex engine only (warm)", engine_s, "", "");
    if (opencv) {
        std::printf("%-34s %10.3f %10.3f %10.2f\n", "OpenCV xphoto::dctDenoising", cv_s, cv_cpu,
                    cv_psnr);
        // A speed ratio above 1 means ours is faster; a positive PSNR difference means ours is
        // closer to the clean image.
        std::printf("\nspeed ratio OpenCV / corvex (OK path): %.1fx   PSNR difference: %+.2f dB\n",
                    cv_s / ours_s, ours_psnr - cv_psnr);
    }
    std::printf("500 x 500 preview: %.3f s (best of 5)\n", preview_s);
    // For 4000 by 3000 a plane is about 45.8 MiB, so the budget is 4 * 45.8 + 0.1 * (137.3 +
    // 183.1), about 215 MiB.
    const double plane_mib = w * double(h) * sizeof(float) / (1024.0 * 1024.0);
    std::printf(
        "whole-image job peak memory over its source: %.0f MiB "
        "(budget: 4 planes + 10%% of source and planes = %.0f MiB)\n",
        job_peak_mib, 4 * plane_mib + 0.1 * (container_mib + 4 * plane_mib));
    return 0;
}
