// The separable 25-tap blur of a float plane: every row blurred into a scratch plane, then
// every column of the scratch plane blurred into the result, with edge samples repeated and
// the weights divided by their sum. Both passes run on the shared worker pool.
//
// The vertical pass walks bands of adjacent columns down a block of rows, so every load is
// a contiguous row segment and the 25 rows in use stay in the first-level cache. Each
// finished output segment is handed to a sink while it is still in cache, which lets the
// iterative methods fuse their per-pixel step into the pass instead of making another trip
// through memory. The vertical pass reads only the scratch plane, so a sink may overwrite
// the source plane (blurring a plane into itself).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "math/blur_kernel.h"
#include "math/convolve_pass.h"
#include "platform/parallel_for.h"

namespace corvex::math {

// The taps of `kernel` and the inverse of its sum (1 / sum in double, rounded to float).
detail::ConvolveTaps MakeConvolveTaps(const BlurKernel& kernel);

class SeparableBlur {
  public:
    // The kernel must be Usable().
    explicit SeparableBlur(const BlurKernel& kernel) : taps_(MakeConvolveTaps(kernel)) {}

    // Blurs the width x height plane `src` (rows without padding). `scratch` is a plane of
    // the same size that must differ from `src`. For every output row segment the sink is
    // called as sink(row, x_begin, count, blurred) with the `count` blurred samples of row
    // `row` from column `x_begin`; calls for different rows run concurrently, the segments
    // of one row come in order of x on one thread.
    template <class Sink>
    void Apply(const float* src, float* scratch, std::int32_t width, std::int32_t height,
               Sink&& sink) const;

    // Blurs `src` into `dst`; `dst` may be `src`.
    void Apply(const float* src, float* scratch, float* dst, std::int32_t width,
               std::int32_t height) const;

  private:
    static constexpr std::int32_t kBand = 256;  // columns per band of the vertical pass

    void RowPass(const float* src, float* scratch, std::int32_t width, std::int64_t begin,
                 std::int64_t end) const;

    template <class Sink>
    void ColumnBlock(const float* scratch, std::int32_t width, std::int32_t height,
                     std::int64_t begin, std::int64_t end, Sink& sink) const;

    detail::ConvolveTaps taps_;
};

template <class Sink>
void SeparableBlur::Apply(const float* src, float* scratch, std::int32_t width,
                          std::int32_t height, Sink&& sink) const {
    if (width <= 0 || height <= 0) return;
    // One small context captured by reference keeps the loop bodies inside std::function's
    // local buffer: no allocation per pass.
    struct Context {
        const SeparableBlur* self;
        const float* src;
        float* scratch;
        std::int32_t width;
        std::int32_t height;
        std::remove_reference_t<Sink>* sink;
    } context{this, src, scratch, width, height, &sink};
    const std::int64_t row_chunk = std::max<std::int64_t>(1, 16384 / width);
    ParallelFor(height, row_chunk, [&context](std::int64_t begin, std::int64_t end) {
        context.self->RowPass(context.src, context.scratch, context.width, begin, end);
    });
    ParallelFor(height, 32, [&context](std::int64_t begin, std::int64_t end) {
        context.self->ColumnBlock(context.scratch, context.width, context.height, begin, end,
                                  *context.sink);
    });
}

template <class Sink>
void SeparableBlur::ColumnBlock(const float* scratch, std::int32_t width, std::int32_t height,
                                std::int64_t begin, std::int64_t end, Sink& sink) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    const float* rows[kKernelTaps];
    float blurred[kBand];
    for (std::int32_t x0 = 0; x0 < width; x0 += kBand) {
        const std::int32_t count = std::min(kBand, width - x0);
        for (std::int64_t y = begin; y < end; ++y) {
            for (int j = 0; j < kKernelTaps; ++j) {
                const std::int64_t yy = std::clamp<std::int64_t>(y + j - kKernelRadius, 0,
                                                                 height - 1);
                rows[j] = scratch + static_cast<std::size_t>(yy) * stride + x0;
            }
            detail::ConvolveColumnSpan(rows, blurred, count, taps_);
            sink(static_cast<std::int32_t>(y), x0, count, static_cast<const float*>(blurred));
        }
    }
}

}  // namespace corvex::math
