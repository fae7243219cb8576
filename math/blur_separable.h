// The separable 25-tap blur of a float plane: every row blurred, then every column of the
// row-blurred plane, with edge samples repeated and the weights divided by their sum. Both
// passes run together on the shared worker pool.
//
// Each task takes a block of output rows. It blurs the source rows it needs horizontally
// into a ring of 25 rows of its own (small enough to stay in the second-level cache) and
// sums the ring vertically into one output row, which goes to a sink while it is still in
// cache. So the row-blurred plane never exists in memory, and the iterative methods fuse
// their per-pixel step into the sink instead of making another trip through memory. Rows
// within 12 of a block's edge are blurred horizontally by both neighbouring tasks; the
// results are identical, so nothing depends on the number of threads.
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

    // Blurs the width x height plane `src` (rows without padding). For every output row the
    // sink is called as sink(row, blurred) with the `width` blurred samples of that row;
    // calls for different rows run concurrently. Other tasks read source rows until the
    // whole blur is done, so the sink must not write into `src`.
    template <class Sink>
    void Apply(const float* src, std::int32_t width, std::int32_t height, Sink&& sink) const;

    // Blurs `src` into `dst`, which must be a different plane.
    void Apply(const float* src, float* dst, std::int32_t width, std::int32_t height) const;

  private:
    // Rows blurred horizontally and waiting for the vertical sum, plus one output row: a
    // buffer per thread, kept between calls so that iterations allocate nothing.
    static float* RingBuffer(std::int32_t width);

    template <class Sink>
    void Block(const float* src, std::int32_t width, std::int32_t height, std::int64_t begin,
               std::int64_t end, Sink& sink) const;

    detail::ConvolveTaps taps_;
};

template <class Sink>
void SeparableBlur::Apply(const float* src, std::int32_t width, std::int32_t height,
                          Sink&& sink) const {
    if (width <= 0 || height <= 0) return;
    // One small context captured by reference keeps the loop body inside std::function's
    // local buffer: no allocation per pass.
    struct Context {
        const SeparableBlur* self;
        const float* src;
        std::int32_t width;
        std::int32_t height;
        std::remove_reference_t<Sink>* sink;
    } context{this, src, width, height, &sink};
    ParallelFor(height, 64, [&context](std::int64_t begin, std::int64_t end) {
        context.self->Block(context.src, context.width, context.height, begin, end, *context.sink);
    });
}

template <class Sink>
void SeparableBlur::Block(const float* src, std::int32_t width, std::int32_t height,
                          std::int64_t begin, std::int64_t end, Sink& sink) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    float* ring = RingBuffer(width);
    float* blurred = ring + kKernelTaps * stride;
    // Source row r lives in slot r mod 25 while rows r - 12 .. r + 12 are being produced.
    auto slot = [ring, stride](std::int64_t row) {
        return ring + static_cast<std::size_t>(row % kKernelTaps) * stride;
    };
    std::int64_t next = std::max<std::int64_t>(0, begin - kKernelRadius);
    const float* rows[kKernelTaps];
    for (std::int64_t y = begin; y < end; ++y) {
        const std::int64_t last = std::min<std::int64_t>(height - 1, y + kKernelRadius);
        for (; next <= last; ++next) {
            detail::ConvolveRowSpan(src + static_cast<std::size_t>(next) * stride, slot(next),
                                    width, taps_);
        }
        for (int j = 0; j < kKernelTaps; ++j) {
            rows[j] = slot(std::clamp<std::int64_t>(y + j - kKernelRadius, 0, height - 1));
        }
        detail::ConvolveColumnSpan(rows, blurred, width, taps_);
        sink(static_cast<std::int32_t>(y), static_cast<const float*>(blurred));
    }
}

}  // namespace corvex::math
