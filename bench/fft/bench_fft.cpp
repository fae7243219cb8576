// Two-dimensional forward + inverse transforms of the built-in engine on the sizes the
// deblur plug-in meets (smooth, prime, one side above the old single-factor limit), for
// the full complex contract and the real-input (half-spectrum) interface, on 1 and 2
// threads. Run: build/bench/bench/fft/bench_fft [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <random>

#include "math/fft_2d.h"
#include "platform/memory.h"
#include "platform/parallel_for.h"

namespace {

// Planes from the page allocator, like a container's (huge pages where available).
struct Planes {
    Planes(int w, int h)
        : count(std::size_t(w) * h),
          re(static_cast<float*>(corvex::platform::AllocatePages(count * sizeof(float)))),
          im(static_cast<float*>(corvex::platform::AllocatePages(count * sizeof(float)))) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> dist(0.0f, 1.0f);
        for (std::size_t i = 0; i < count; ++i) re[i] = dist(rng);
    }
    ~Planes() {
        corvex::platform::FreePages(re, count * sizeof(float));
        corvex::platform::FreePages(im, count * sizeof(float));
    }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    std::size_t count;
    float* re;
    float* im;
};

// args: width, height, real input (0/1), threads
void BM_ForwardInverse(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool real = state.range(2) != 0;
    corvex::SetParallelThreadCount(static_cast<int>(state.range(3)));
    Planes p(w, h);
    auto run = [&] {
        if (real) {
            corvex::math::ForwardRealFFT2D(p.re, p.im, w, h);
            corvex::math::InverseRealFFT2D(p.re, p.im, w, h);
        } else {
            corvex::math::ForwardFFT2D(p.re, p.im, w, h);
            corvex::math::InverseFFT2D(p.re, p.im, w, h);
        }
    };
    run();  // tables, work areas and first touch outside the timed loop
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(p.re);
    }
    state.SetLabel(real ? "real" : "complex");
}

void Sizes(benchmark::internal::Benchmark* b) {
    const int sizes[][2] = {{600, 480},   {1200, 960}, {4800, 3600},
                            {4801, 3601}, {1009, 1013}, {20173, 16}};
    for (auto [w, h] : sizes) {
        for (int real : {0, 1}) {
            for (int threads : {1, 2}) b->Args({w, h, real, threads});
        }
    }
}

BENCHMARK(BM_ForwardInverse)
    ->Apply(Sizes)
    ->ArgNames({"w", "h", "real", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
