// Built without floating-point contraction: all instruction sets give identical sums.
#include "plugins/Denoise/patch_sums.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/cpu_dispatch.h"
#include "platform/parallel_for.h"
#include "plugins/Denoise/dct.h"

namespace corvex::denoise::detail {
namespace {

constexpr int kPatch = 8;
constexpr int kOverlap = kPatch - 1;  // rows or columns shared by neighbouring patches
constexpr int kStrip = 256;           // patch columns processed together (fits in L2)
constexpr int kBandRows = 32;         // patch rows per band (a unit of work on the pool)
constexpr int kBandsPerBlock = 8;     // bands between two progress reports
constexpr int kMaxLanes = 16;
constexpr int kSlot = kPatch * kStrip;            // one ring slot: 8 frequencies by kStrip columns
constexpr int kHStride = kStrip + 3 * kMaxLanes;  // an inverse-row array, zero margins

// Working memory of one band, reused by the band in the same slot of the next block. It
// belongs to the call, not to a thread: it is freed on the calling thread when the call ends.
struct Scratch {
    std::vector<float> channel = std::vector<float>(kStrip + 3 * kMaxLanes);
    // Row transforms of the last 8 image rows: slot (row & 7), then frequency, then column.
    std::vector<float> rows = std::vector<float>(kPatch * kSlot);
    // Column-inverted patch sums of the 8 image rows the current patch row touches.
    std::vector<float> sums = std::vector<float>(kPatch * kSlot);
    // Inverse row step per output offset n, at [kPatch, kPatch + columns), zero around.
    std::vector<float> inverse = std::vector<float>(kPatch * kHStride);
    std::vector<float> out = std::vector<float>(kStrip + 3 * kMaxLanes);
};

struct BandJob {
    const RegionView* region;
    const float* thresholds;
    const ChannelSums* sums;
    std::int32_t first_row;  // patch rows [first_row, end_row)
    std::int32_t end_row;
    // The band's last 7 image rows, which the next band also covers: 3 channels by 7 rows
    // by region width. Null for the region's last band, which owns its last rows.
    float* tail;
    Scratch* scratch;  // the band's working memory, used by no other band at the same time
};

}  // namespace

// One copy of the SIMD steps per instruction set. Each is compiled whole for its target, so
// that no vector operation is lowered for a narrower one before inlining.
namespace baseline {
namespace {
typedef float V __attribute__((vector_size(16)));
constexpr int kLanes = 4;
#include "plugins/Denoise/patch_kernels.inc"
}  // namespace
}  // namespace baseline

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
namespace {
typedef float V __attribute__((vector_size(32)));
constexpr int kLanes = 8;
#include "plugins/Denoise/patch_kernels.inc"
}  // namespace
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace avx512 {
namespace {
typedef float V __attribute__((vector_size(64)));
constexpr int kLanes = 16;
#include "plugins/Denoise/patch_kernels.inc"
}  // namespace
}  // namespace avx512
#pragma GCC pop_options

namespace {

constexpr SimdKernel<void (*)(const BandJob&)> kProcessBand{
    baseline::ProcessBand, avx2::ProcessBand, avx512::ProcessBand};

}  // namespace

bool AccumulatePatches(const RegionView& region, const float thresholds[3], const ChannelSums& sums,
                       const RowsDone& rows_done) {
    if (region.width < kPatch || region.height < kPatch) return true;
    const int width = region.width;
    const int patch_rows = region.height - kOverlap;
    const int bands = (patch_rows + kBandRows - 1) / kBandRows;
    const auto process_band = kProcessBand.Pick();
    const std::size_t tail_size = std::size_t{3} * kOverlap * static_cast<std::size_t>(width);
    std::vector<float> tails(tail_size * std::min(bands, kBandsPerBlock));
    std::vector<Scratch> scratch(std::min(bands, kBandsPerBlock));

    for (int first_band = 0; first_band < bands; first_band += kBandsPerBlock) {
        const int band_count = std::min(kBandsPerBlock, bands - first_band);
        auto band_job = [&](int i) {
            const int band = first_band + i;
            BandJob job{&region,
                        thresholds,
                        &sums,
                        band * kBandRows,
                        std::min((band + 1) * kBandRows, patch_rows),
                        nullptr,
                        &scratch[i]};
            if (job.end_row < patch_rows) job.tail = tails.data() + tail_size * i;
            return job;
        };
        ParallelFor(band_count, 1, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) {
                process_band(band_job(static_cast<int>(i)));
            }
        });
        // Where two bands meet, the earlier band's share is added after the later one's
        // (or before it, at a block boundary): a fixed order whatever the thread count.
        for (int i = 0; i < band_count; ++i) {
            const BandJob job = band_job(i);
            if (job.tail == nullptr) continue;
            for (int c = 0; c < 3; ++c) {
                for (int r = 0; r < kOverlap; ++r) {
                    const float* src =
                        job.tail + (static_cast<std::ptrdiff_t>(c) * kOverlap + r) * width;
                    float* dst =
                        sums.plane[c] + static_cast<std::ptrdiff_t>(job.end_row + r) * width;
                    for (int x = 0; x < width; ++x) dst[x] += src[x];
                }
            }
        }
        const int begin_row = first_band * kBandRows;
        const int end_row = std::min((first_band + band_count) * kBandRows, patch_rows);
        if (!rows_done(begin_row, end_row)) return false;
    }
    return true;
}

}  // namespace corvex::denoise::detail
