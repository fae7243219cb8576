#include "plugins/kavel/box_blur3.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/parallel_for.h"

namespace corvex::kavel {
namespace detail {

void HorizontalMeans(const float* __restrict row, std::int32_t width, std::int32_t x0,
                     std::int32_t count, float* __restrict out) {
    auto edge = [&](std::int32_t x) {
        const float left = row[std::max(x - 1, 0)];
        const float right = row[std::min(x + 1, width - 1)];
        return ((left + row[x]) + right) / 3.0f;
    };
    std::int32_t begin = 0;
    std::int32_t end = count;
    if (x0 == 0) begin = 1;
    if (x0 + count == width) end = count - 1;
    const float* in = row + x0;
    for (std::int32_t i = begin; i < end; ++i) out[i] = ((in[i - 1] + in[i]) + in[i + 1]) / 3.0f;
    if (x0 == 0) out[0] = edge(0);
    if (x0 + count == width) out[count - 1] = edge(width - 1);
}

void VerticalMeans(const float* __restrict above, const float* __restrict centre,
                   const float* __restrict below, std::int32_t count, float* __restrict out) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = ((above[i] + centre[i]) + below[i]) / 3.0f;
}

}  // namespace detail

namespace {

// Columns per tile: three rows of horizontal means of one tile stay in the first-level cache.
constexpr std::int32_t kTile = 1024;

}  // namespace

bool BoxBlur3(const float* src, float* dst, std::int32_t width, std::int32_t height,
              const JobSink* stop) {
    if (width <= 0 || height <= 0) return true;
    std::atomic<bool> stopped{false};
    auto row_of = [&](const float* plane, std::int32_t y) {
        return plane + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) *
                           static_cast<std::size_t>(width);
    };
    ParallelFor(height, 16, [&](std::int64_t band_begin, std::int64_t band_end) {
        const auto begin = static_cast<std::int32_t>(band_begin);
        const auto end = static_cast<std::int32_t>(band_end);
        float window[3][kTile];
        for (std::int32_t x0 = 0; x0 < width; x0 += kTile) {
            if (stopped.load(std::memory_order_relaxed)) return;
            if (stop != nullptr && stop->Terminated()) {
                stopped = true;
                return;
            }
            const std::int32_t count = std::min(kTile, width - x0);
            float* above = window[0];
            float* centre = window[1];
            float* below = window[2];
            detail::HorizontalMeans(row_of(src, begin - 1), width, x0, count, above);
            detail::HorizontalMeans(row_of(src, begin), width, x0, count, centre);
            detail::HorizontalMeans(row_of(src, begin + 1), width, x0, count, below);
            for (std::int32_t y = begin; y < end; ++y) {
                detail::VerticalMeans(above, centre, below, count,
                                      dst + static_cast<std::size_t>(y) * width + x0);
                if (y + 1 == end) break;
                float* free_row = above;
                above = centre;
                centre = below;
                below = free_row;
                detail::HorizontalMeans(row_of(src, y + 2), width, x0, count, below);
            }
        }
    });
    return !stopped.load();
}

}  // namespace corvex::kavel
