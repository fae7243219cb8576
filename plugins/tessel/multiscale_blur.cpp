#include "plugins/tessel/multiscale_blur.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/parallel_for.h"
#include "plugins/tessel/vector_loops.h"

namespace corvex::tessel {
namespace {

using detail::SumTaps;

bool Stopped(const JobSink* stop, std::atomic<bool>& stopped) {
    if (stopped.load(std::memory_order_relaxed)) return true;
    if (stop != nullptr && stop->Terminated()) {
        stopped.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

}  // namespace

bool BlurPlane(const float* src, float* dst, float* temp, std::int32_t width, std::int32_t height,
               std::span<const float> taps, float kernel_sum, const JobSink* stop) {
    if (width <= 0 || height <= 0 || taps.empty()) return true;
    const std::int32_t n = static_cast<std::int32_t>(taps.size());
    const std::int32_t c = n / 2;
    const float inv = 1.0f / kernel_sum;
    const std::size_t stride = static_cast<std::size_t>(width);
    std::atomic<bool> stopped{false};

    // Row pass: each row is copied into a buffer with c repeated edge samples on both
    // sides, so every tap reads a plain shifted view of it.
    ParallelFor(height, 16, [&](std::int64_t begin, std::int64_t end) {
        std::vector<float> padded(stride + 2 * static_cast<std::size_t>(c));
        std::vector<const float*> views(static_cast<std::size_t>(n));
        for (std::int32_t j = 0; j < n; ++j) views[j] = padded.data() + j;
        for (std::int64_t y = begin; y < end; ++y) {
            if (Stopped(stop, stopped)) return;
            const float* row = src + static_cast<std::size_t>(y) * stride;
            std::fill_n(padded.begin(), c, row[0]);
            std::copy_n(row, width, padded.begin() + c);
            std::fill_n(padded.begin() + c + width, c, row[width - 1]);
            SumTaps(views.data(), n, taps.data(), inv, temp + static_cast<std::size_t>(y) * stride,
                    width);
        }
    });
    if (stopped.load()) return false;

    // Column pass, one output row at a time: all columns of the row advance together.
    ParallelFor(height, 16, [&](std::int64_t begin, std::int64_t end) {
        std::vector<const float*> rows(static_cast<std::size_t>(n));
        for (std::int64_t y = begin; y < end; ++y) {
            if (Stopped(stop, stopped)) return;
            for (std::int32_t j = 0; j < n; ++j) {
                const std::int64_t from = std::clamp<std::int64_t>(y + j - c, 0, height - 1);
                rows[j] = temp + static_cast<std::size_t>(from) * stride;
            }
            SumTaps(rows.data(), n, taps.data(), inv, dst + static_cast<std::size_t>(y) * stride,
                    width);
        }
    });
    return !stopped.load();
}

}  // namespace corvex::tessel
