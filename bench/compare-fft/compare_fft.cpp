// Times the built-in engine against FFTW (single precision, FFTW_MEASURE plans made
// outside the timed region, the same number of threads) on 2-D forward + inverse
// transforms, and prints the ratios of one run. "complex" is the full-spectrum contract
// (real plane in, full spectrum out; spectrum in, real plane out) against FFTW's
// complex-to-complex pair; "real" is the half-spectrum interface against FFTW's
// real-to-complex and complex-to-real pair. Also estimates the literal transform on
// 4801 x 3601 from a sample of its rows and columns.
//
// Usage: compare_fft [threads (default 2)] [wisdom file (default fftw-wisdom.txt)] [WxH ...]
// (sizes given at the end limit the run to them)
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "math/fft_2d.h"
#include "platform/memory.h"
#include "platform/parallel_for.h"
#include "tests/math/literal_fft.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Median time of `run` in ms; `reset` (untimed) restores the input before each run.
double Time(const std::function<void()>& reset, const std::function<void()>& run) {
    reset();
    run();  // warm-up: plans, caches, first touch
    std::vector<double> times;
    double total = 0;
    while (times.size() < 3 || (total < 600 && times.size() < 25)) {
        reset();
        const auto start = Clock::now();
        run();
        times.push_back(Ms(Clock::now() - start));
        total += times.back();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Every buffer (ours and FFTW's) comes from the page allocator, so both sides get the
// same memory (huge pages where the system has them).
class Pages {
  public:
    explicit Pages(std::size_t bytes)
        : bytes_(bytes), block_(corvex::platform::AllocatePages(bytes)) {
        if (block_ == nullptr) {
            std::fprintf(stderr, "out of memory\n");
            std::exit(1);
        }
    }
    ~Pages() { corvex::platform::FreePages(block_, bytes_); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    template <typename T>
    T* as() const {
        return static_cast<T*>(block_);
    }

  private:
    std::size_t bytes_;
    void* block_;
};

struct Case {
    int w, h;
    bool prime;
};

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 2;
    const std::string wisdom = argc > 2 ? argv[2] : "fftw-wisdom.txt";
    corvex::SetParallelThreadCount(threads);
    fftwf_init_threads();
    fftwf_plan_with_nthreads(threads);
    fftwf_import_wisdom_from_filename(wisdom.c_str());

    const Case cases[] = {{600, 480, false},   {1200, 960, false},  {4800, 3600, false},
                          {4801, 3601, true},  {1009, 1013, true},  {20173, 16, true}};
    double worst_smooth = 0, worst_prime = 0, ours_4801 = 0;
    std::printf("%d threads\n%-12s %-8s %10s %10s %7s\n", threads, "size", "input", "ours ms",
                "FFTW ms", "ratio");
    std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        const std::size_t count = std::size_t(c.w) * c.h;
        const std::size_t half = std::size_t(c.w / 2 + 1) * c.h;
        std::vector<float> source(count);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> dist(0.0f, 1.0f);
        for (float& v : source) v = dist(rng);
        Pages re_pages(count * sizeof(float)), im_pages(count * sizeof(float));
        float* re = re_pages.as<float>();
        float* im = im_pages.as<float>();
        Pages real_pages(count * sizeof(float)), complex_pages(count * sizeof(fftwf_complex)),
            half_pages(half * sizeof(fftwf_complex));
        float* real_buf = real_pages.as<float>();
        fftwf_complex* complex_buf = complex_pages.as<fftwf_complex>();
        fftwf_complex* half_buf = half_pages.as<fftwf_complex>();
        fftwf_plan c_fwd = fftwf_plan_dft_2d(c.h, c.w, complex_buf, complex_buf, FFTW_FORWARD,
                                             FFTW_MEASURE);
        fftwf_plan c_inv = fftwf_plan_dft_2d(c.h, c.w, complex_buf, complex_buf, FFTW_BACKWARD,
                                             FFTW_MEASURE);
        fftwf_plan r_fwd = fftwf_plan_dft_r2c_2d(c.h, c.w, real_buf, half_buf, FFTW_MEASURE);
        fftwf_plan r_inv = fftwf_plan_dft_c2r_2d(c.h, c.w, half_buf, real_buf, FFTW_MEASURE);
        fftwf_export_wisdom_to_filename(wisdom.c_str());

        for (bool real : {false, true}) {
            const double ours = Time(
                [&] { std::copy(source.begin(), source.end(), re); },
                [&] {
                    if (real) {
                        corvex::math::ForwardRealFFT2D(re, im, c.w, c.h);
                        corvex::math::InverseRealFFT2D(re, im, c.w, c.h);
                    } else {
                        corvex::math::ForwardFFT2D(re, im, c.w, c.h);
                        corvex::math::InverseFFT2D(re, im, c.w, c.h);
                    }
                });
            const double theirs = Time(
                [&] {
                    if (real) {
                        std::copy(source.begin(), source.end(), real_buf);
                    } else {
                        for (std::size_t i = 0; i < count; ++i) {
                            complex_buf[i][0] = source[i];
                            complex_buf[i][1] = 0.0f;
                        }
                    }
                },
                [&] {
                    if (real) {
                        fftwf_execute(r_fwd);
                        fftwf_execute(r_inv);
                    } else {
                        fftwf_execute(c_fwd);
                        fftwf_execute(c_inv);
                    }
                });
            const double ratio = ours / theirs;
            (c.prime ? worst_prime : worst_smooth) =
                std::max(c.prime ? worst_prime : worst_smooth, ratio);
            if (c.w == 4801 && !real) ours_4801 = ours;
            std::printf("%-12s %-8s %10.2f %10.2f %7.2f\n", name.c_str(),
                        real ? "real" : "complex", ours, theirs, ratio);
            std::fflush(stdout);
        }
        fftwf_destroy_plan(c_fwd);
        fftwf_destroy_plan(c_inv);
        fftwf_destroy_plan(r_fwd);
        fftwf_destroy_plan(r_inv);
    }

    // The literal transform on 4801 x 3601, from a sample of rows and columns.
    if (ours_4801 > 0) {
        const int w = 4801, h = 3601, sample = 4;
        std::vector<float> re(std::size_t(w) * h, 0.5f), im(std::size_t(w) * h);
        namespace literal = corvex::math::testing::literal;
        auto start = Clock::now();
        literal::Forward2D(re.data(), im.data(), w, h, sample, 0);
        literal::Inverse2D(re.data(), im.data(), w, h, sample, 0);
        const double rows = Ms(Clock::now() - start) * h / sample;
        start = Clock::now();
        literal::Forward2D(re.data(), im.data(), w, h, 0, sample);
        literal::Inverse2D(re.data(), im.data(), w, h, 0, sample);
        const double columns = Ms(Clock::now() - start) * w / sample;
        std::printf("literal transform 4801x3601 complex (from %d rows and %d columns, one thread): "
                    "%.0f ms, %.0fx ours\n",
                    sample, sample, rows + columns, (rows + columns) / ours_4801);
    }
    std::printf("worst ratio to FFTW: smooth %.2f, prime %.2f\n", worst_smooth, worst_prime);
    fftwf_cleanup_threads();
    return 0;
}
