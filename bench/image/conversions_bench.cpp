// Host-buffer conversions on a 12-megapixel image (4000 x 3000), each layout, both
// directions, against a plain per-pixel loop through the accessors as the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/data_container_rgb.h"
#include "image/data_container_yuv.h"
#include "image/host_bitmap.h"
#include "image/pixel_access.h"

namespace corvex::image {
namespace {

// 4000 by 3000 gives 12,000,000 pixels. Every benchmark converts or scans all of them, and
// SetItemsProcessed counts the same figure.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A host-side buffer of random bytes in a given layout, with tightly packed rows. For 24 bpp the
// stride is 4000 × 3 = 12000 bytes and the buffer holds 36,000,000 bytes; for 48 bpp these figures
// double.
struct Host {
    explicit Host(int bpp)
        : bpp(bpp), stride(kWidth * (bpp / 8)), bytes(std::size_t(stride) * kHeight) {
        // Seeded with bpp, so each layout sees the same bytes on every run.
        std::mt19937 rng(bpp);
        // For 48 bpp (48 % 16 = 0) every byte is masked with 0x7F, so it stays at or below 127.
        // For 24 bpp (24 % 16 = 8) the bytes keep the full 0 to 255 range.
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng() & (bpp % 16 == 0 ? 0x7F : 0xFF));
    }
    int bpp, stride;
    std::vector<std::uint8_t> bytes;
};

// Converts the whole host buffer into the RGB container on each iteration. The rectangle runs from
// 0,0 to the last column and row, so every pixel is converted.
void RgbFrom(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)));
    TDataContainerRGB c(kWidth, kHeight);
    for (auto _ : state) {
        c.CopyAndConvertFromImage(host.bytes.data(), 0, 0, kWidth - 1, kHeight - 1, kWidth, kHeight,
                                  host.bpp, host.stride);
        // Forces the container's writes to count as done, so the conversion cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    // Reports pixels rather than bytes: for example, 10 iterations record 120,000,000 items,
    // whether the layout is 24 or 48 bpp.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void RgbTo(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)));
    TDataContainerRGB c(kWidth, kHeight);
    // Converted once before the loop so the container holds the host's pixels; only the to-host
    // direction is inside the timed loop.
    c.CopyAndConvertFromImage(host.bytes.data(), 0, 0, kWidth - 1, kHeight - 1, kWidth, kHeight,
                              host.bpp, host.stride);
    for (auto _ : state) {
        c.CopyAndConvertToImage(host.bytes.data(), 0, 0, kWidth - 1, kHeight - 1, kWidth, kHeight,
                                host.bpp, host.stride);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The plain loop: one accessor call and one division per channel, per pixel.
void RgbFromPerPixelBaseline(benchmark::State& state) {
    // Fixed to 24 bpp, which is why it is registered without an Arg. Each channel is divided by
    // 255.0 in double and then narrowed to float.
    Host host(24);
    TDataContainerRGB c(kWidth, kHeight);
    for (auto _ : state) {
        for (int i = 0; i < kHeight; ++i) {
            for (int j = 0; j < kWidth; ++j) {
                std::uint16_t r, g, b;
                GetRGB24Pixel(host.bytes.data(), j, i, r, g, b, host.stride);
                c.SetPixel(j, i,
                           {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0),
                            static_cast<float>(b / 255.0)});
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// kLinear chooses at compile time between the linear-colour-space conversion pair and the plain
// pair. The two are registered as separate benchmarks.
template <bool kLinear>
void YuvFrom(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)));
    TDataContainerYUV c(kWidth, kHeight);
    for (auto _ : state) {
        if constexpr (kLinear) {
            c.CopyAndConvertFromImageLinearColorSpace(host.bytes.data(), 0, 0, kWidth - 1,
                                                      kHeight - 1, kWidth, kHeight, host.bpp,
                                                      host.stride);
        } else {
            c.CopyAndConvertFromImage(host.bytes.data(), 0, 0, kWidth - 1, kHeight - 1, kWidth,
                                      kHeight, host.bpp, host.stride);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The container is filled with the plain conversion even in the linear variant; only the timed
// conversion back to the host differs.
template <bool kLinear>
void YuvTo(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)));
    TDataContainerYUV c(kWidth, kHeight);
    c.CopyAndConvertFromImage(host.bytes.data(), 0, 0, kWidth - 1, kHeight - 1, kWidth, kHeight,
                              host.bpp, host.stride);
    for (auto _ : state) {
        if constexpr (kLinear) {
            c.CopyAndConvertToImageLinearColorSpace(host.bytes.data(), 0, 0, kWidth - 1,
                                                    kHeight - 1, kWidth, kHeight, host.bpp,
                                                    host.stride);
        } else {
            c.CopyAndConvertToImage(host.bytes.data(), 0, 0, kWidth - 1, kHeight - 1, kWidth,
                                    kHeight, host.bpp, host.stride);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void DisplayBitmap(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // DoNotOptimize keeps the returned bitmap from being discarded, so each iteration builds a
        // full bitmap from the 12-megapixel buffer.
        benchmark::DoNotOptimize(
            CreateBitmapFromImage(host.bytes.data(), kWidth, kHeight, host.bpp, host.stride));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Each Arg adds one run per layout, 24 and 48 bpp. UseRealTime reports wall time in milliseconds,
// as with every registration below.
BENCHMARK(RgbFrom)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RgbTo)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RgbFromPerPixelBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(YuvFrom<false>)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(YuvTo<false>)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(YuvFrom<true>)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(YuvTo<true>)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DisplayBitmap)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvex::image
