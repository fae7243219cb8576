/*
 * Computes a 3 x 3 box blur in two passes: rows of `src` into `temp`, then columns of `temp` into
 * `dst`, each with float running sums. The row pass hands blocks of eight rows to RowBlock, which
 * runs eight sums side by side through RowSums. The column pass cuts the width into strips of up
 * to 256 columns, each with its own stack array of sums, started by StartColumnSums and advanced
 * one output row at a time by ColumnMeansStep. Tasks of both passes share one atomic stop flag, so
 * a stop seen by one task ends the others at their next block or strip.
 */
#include "plugins/kavel/box_blur3.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/parallel_for.h"

namespace corvex::kavel {
namespace {

// Rows whose running sums one task keeps side by side: independent chains of additions.
constexpr std::int32_t kRows = 8;
// Columns per strip of the column pass: its sums stay in the first-level cache.
constexpr std::int32_t kStrip = 256;

// The running sums (not yet divided) along `kCount` rows of `width` samples, side by side.
template <std::int32_t kCount>
void RowSums(const float* const* in, float* const* out, std::int32_t width) {
    // The window at x = 0 is in(-1), in(0), in(1), and -1 clamps to 0, so in[0] is added twice, in
    // the same order as TBlurDataContainer::BoxBlur; for width 1, min(1, 0) gives 3 * in[0].
    float sum[kCount];
    for (std::int32_t r = 0; r < kCount; ++r) {
        float s = 0.0f;
        s = s + in[r][0];
        s = s + in[r][0];
        sum[r] = s + in[r][std::min(1, width - 1)];
    }
    // Steps that may need clamping; for width 5 at x = 0 it adds in[2] and removes in[0], turning
    // in0 + in0 + in1 into in0 + in1 + in2, the window of x = 1.
    auto clamped_step = [&](std::int32_t x) {
        const std::int32_t next = std::min(x + 2, width - 1);
        const std::int32_t last = std::max(x - 1, 0);
        for (std::int32_t r = 0; r < kCount; ++r) {
            out[r][x] = sum[r];
            sum[r] = sum[r] + in[r][next];
            sum[r] = sum[r] - in[r][last];
        }
    };
    clamped_step(0);
    std::int32_t x = 1;
    // Only x in [1, width - 2) has both x + 2 and x - 1 inside the row, so no clamping here; for
    // width 5 that is x = 1 and 2, and x = 3 and 4 go to the tail loop. For width 1 or 2 this loop
    // never runs.
    for (; x < width - 2; ++x) {
        for (std::int32_t r = 0; r < kCount; ++r) {
            out[r][x] = sum[r];
            sum[r] = sum[r] + in[r][x + 2];
            sum[r] = sum[r] - in[r][x - 1];
        }
    }
    for (; x < width; ++x) clamped_step(x);
}

void DivideByThree(float* __restrict row, std::int32_t width) {
    for (std::int32_t i = 0; i < width; ++i) row[i] = row[i] / 3.0f;
}

// Running means along `rows` rows (at most kRows) of `width` samples: first the sums, then
// each divided by 3.
void RowBlock(const float* const* in, float* const* out, std::int32_t rows, std::int32_t width) {
    // A last block of fewer than eight rows (height 20 leaves rows 16 to 19) runs one row at a
    // time; each row gets the same operations in the same order, so the bits do not depend on the
    // grouping.
    if (rows == kRows) {
        RowSums<kRows>(in, out, width);
        for (std::int32_t r = 0; r < rows; ++r) DivideByThree(out[r], width);
    } else {
        for (std::int32_t r = 0; r < rows; ++r) {
            RowSums<1>(in + r, out + r, width);
            DivideByThree(out[r], width);
        }
    }
}

// Running means down columns [x0, x0 + count) of `in` into `out`.
void ColumnStrip(const float* in, float* out, std::int32_t width, std::int32_t height,
                 std::int32_t x0, std::int32_t count) {
    // `count` is at most kStrip, the size of `sum`; `out` is a different plane from `in`, so
    // writing row y never overwrites rows y - 1 or y + 2 that are still to be read.
    const auto stride = static_cast<std::size_t>(width);
    auto row = [&](const float* plane, std::int32_t y) {
        return plane + static_cast<std::size_t>(y) * stride + x0;
    };
    float sum[kStrip];
    StartColumnSums(row(in, 0), row(in, std::min(1, height - 1)), sum, count);
    for (std::int32_t y = 0; y < height; ++y) {
        ColumnMeansStep(sum, out + static_cast<std::size_t>(y) * stride + x0,
                        row(in, std::min(y + 2, height - 1)), row(in, std::max(y - 1, 0)), count);
    }
}

}  // namespace

void RowMeans3(const float* const* in, float* const* out, std::int32_t rows, std::int32_t width) {
    for (std::int32_t r = 0; r < rows; r += kRows) {
        RowBlock(in + r, out + r, std::min(kRows, rows - r), width);
    }
}

void StartColumnSums(const float* first, const float* second, float* sums, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        float s = 0.0f;
        s = s + first[i];
        s = s + first[i];
        sums[i] = s + second[i];
    }
}

// `add` and `sub` may be the same row (both row 0 for a plane one row high); only `sums` and `out`
// are declared non-overlapping.
void ColumnMeansStep(float* __restrict sums, float* __restrict out, const float* add,
                     const float* sub, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = sums[i] / 3.0f;
        sums[i] = sums[i] + add[i];
        sums[i] = sums[i] - sub[i];
    }
}

bool BoxBlur3(const float* src, float* dst, float* temp, std::int32_t width, std::int32_t height,
              const JobSink* stop) {
    // An empty plane writes nothing and counts as fully blurred.
    if (width <= 0 || height <= 0) return true;
    const auto stride = static_cast<std::size_t>(width);
    std::atomic<bool> stopped{false};
    // The flag latches the first true answer, so later checks skip Terminated(); relaxed order
    // suffices because nothing else is published through it.
    auto should_stop = [&] {
        if (stopped.load(std::memory_order_relaxed)) return true;
        if (stop != nullptr && stop->Terminated()) {
            stopped = true;
            return true;
        }
        return false;
    };
    // Rounds up: height 20 gives 3 blocks, the last of 4 rows.
    const std::int32_t blocks = (height + kRows - 1) / kRows;
    ParallelFor(blocks, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t block = begin; block < end; ++block) {
            if (should_stop()) return;
            const auto y0 = static_cast<std::int32_t>(block * kRows);
            const std::int32_t rows = std::min(kRows, height - y0);
            const float* in[kRows];
            float* out[kRows];
            for (std::int32_t r = 0; r < rows; ++r) {
                const auto y = static_cast<std::size_t>(y0 + r);
                in[r] = src + y * stride;
                out[r] = temp + y * stride;
            }
            RowBlock(in, out, rows, width);
        }
    });
    // The column pass reads every row of `temp`, so it must not start after a stopped row pass.
    if (stopped.load()) return false;
    // Width 600 gives strips of 256, 256 and 88 columns.
    const std::int32_t strips = (width + kStrip - 1) / kStrip;
    ParallelFor(strips, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t strip = begin; strip < end; ++strip) {
            if (should_stop()) return;
            const auto x0 = static_cast<std::int32_t>(strip * kStrip);
            ColumnStrip(temp, dst, width, height, x0, std::min(kStrip, width - x0));
        }
    });
    return !stopped.load();
}

}  // namespace corvex::kavel
