/*
 * Builds the blurred edge map in three steps: Sobel magnitudes of the interior rows on the pool,
 * each chunk of rows collecting its own maximum; rescaling of every magnitude by the overall
 * maximum, with clamping; then a Gaussian blur of the whole plane. The blur kernel is built before
 * any size check, so kernel_sum is reported even for an empty image.
 */
#include "plugins/Multiscale/edge_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/parallel_for.h"
#include "plugins/tessel/multiscale_blur.h"
#include "plugins/tessel/separation_kernel.h"

namespace corvex::multiscale_contrast {
namespace {

constexpr std::int32_t kBlurTaps = 31;
constexpr float kBlurWidth = 2.5f;
constexpr float kEdgeGain = 15.0f;

// Raw Sobel magnitudes of interior row `row`; returns their largest value.
float SobelRow(const float* y, float* out, std::int32_t width, std::size_t stride) {
    const float* up = y - stride;
    const float* down = y + stride;
    float row_max = 0.0f;
    // The first and last columns lack a neighbour on one side and stay 0.
    out[0] = 0.0f;
    out[width - 1] = 0.0f;
    for (std::int32_t x = 1; x + 1 < width; ++x) {
        float gx = 0.0f;
        gx = gx - up[x - 1];
        gx = gx - 2.0f * y[x - 1];
        gx = gx - down[x - 1];
        gx = gx + up[x + 1];
        gx = gx + 2.0f * y[x + 1];
        gx = gx + down[x + 1];
        float gy = 0.0f;
        gy = gy - up[x - 1];
        gy = gy + down[x - 1];
        gy = gy - 2.0f * up[x];
        gy = gy + 2.0f * down[x];
        gy = gy - up[x + 1];
        gy = gy + down[x + 1];
        const double gxd = gx;
        const double gyd = gy;
        const auto e = static_cast<float>(std::sqrt(gxd * gxd + gyd * gyd));
        out[x] = e;
        if (e > row_max) row_max = e;
    }
    return row_max;
}

}  // namespace

EdgeMapResult BuildEdgeMap(const float* y, float* edges, float* temp, std::int32_t width,
                           std::int32_t height) {
    EdgeMapResult result;
    std::vector<float> kernel;
    result.kernel_sum =
        tessel::BuildKernel(kernel, kBlurTaps, kBlurWidth, tessel::TTSLFilter::TSL_GAUSSIAN);
    if (width <= 0 || height <= 0) return result;
    const auto stride = static_cast<std::size_t>(width);
    // The top and bottom rows get no Sobel pass, so they are zeroed here (the same row when height
    // is 1).
    std::fill_n(edges, stride, 0.0f);
    std::fill_n(edges + (static_cast<std::size_t>(height) - 1) * stride, stride, 0.0f);
    // With fewer than three rows or columns there is no interior: the whole map is zeroed and
    // returned without a blur.
    if (width < 3 || height < 3) {
        std::fill_n(edges, stride * static_cast<std::size_t>(height), 0.0f);
        return result;
    }

    std::mutex max_mutex;
    float edge_max = 0.0f;
    // The height - 2 interior rows are indexed from 0, so each index is shifted by one and row r
    // can read rows r - 1 and r + 1; each chunk takes the mutex only once, for its local maximum.
    ParallelFor(height - 2, 32, [&](std::int64_t begin, std::int64_t end) {
        float local_max = 0.0f;
        for (std::int64_t r = begin + 1; r < end + 1; ++r) {
            const std::size_t offset = static_cast<std::size_t>(r) * stride;
            local_max = std::max(local_max, SobelRow(y + offset, edges + offset, width, stride));
        }
        std::lock_guard lock(max_mutex);
        edge_max = std::max(edge_max, local_max);
    });
    result.edge_max = edge_max;

    if (edge_max > 0.0f) {
        const float inv = 1.0f / edge_max;
        ParallelFor(height - 2, 32, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t r = begin + 1; r < end + 1; ++r) {
                float* row = edges + static_cast<std::size_t>(r) * stride;
                for (std::int32_t x = 1; x + 1 < width; ++x) {
                    // Example: with a maximum of 30, a raw magnitude of 1 becomes about 0.5, and
                    // anything of 2 or more reaches 1.
                    float e = row[x] != 0.0f ? row[x] * inv * kEdgeGain : 0.0f;
                    e = e < 0.0f ? 0.0f : e;
                    row[x] = e > 1.0f ? 1.0f : e;
                }
            }
        });
    }
    // The blur also runs on an all-zero map, with edges as both source and destination and temp
    // holding the intermediate pass.
    tessel::BlurPlane(edges, edges, temp, width, height, kernel, result.kernel_sum, nullptr);
    return result;
}

}  // namespace corvex::multiscale_contrast
