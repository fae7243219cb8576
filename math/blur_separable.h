// The separable convolution of a float plane with an odd kernel of up to 31 taps: every row
// convolved, then every column of the row-convolved plane, with edge samples repeated and
// every sum multiplied by the inverse of the kernel sum (detail::ConvolveTaps). Both passes
// run together on the shared worker pool.
//
// Each task takes a block of output rows. It blurs the source rows it needs horizontally
// into a ring of one row per tap of its own (small enough to stay in the second-level cache) and
// sums the ring vertically into one output row, which goes to a sink while it is still in
// cache. So the row-blurred plane never exists in memory, and the iterative methods fuse
// their per-pixel step into the sink instead of making another trip through memory. Rows
// within the kernel radius of a block's edge are blurred horizontally by both neighbouring tasks; the
// results are identical, so nothing depends on the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "math/blur_kernel.h"
#include "math/convolve_pass.h"
#include "platform/parallel_for.h"

namespace corvex::math {

// The 25 taps of `kernel` and the inverse of its sum (1 / sum in double, rounded to float).
detail::ConvolveTaps MakeConvolveTaps(const BlurKernel& kernel);

// One Apply at a time per object: the object owns the row rings its tasks work in, made
// for `width` up front so that the passes of an iterative method allocate nothing.
class SeparableBlur {
  public:
    // The kernel must be Usable(). `width` is the plane width the rings are made for (a
    // wider plane later makes new ones).
    SeparableBlur(const BlurKernel& kernel, std::int32_t width);
    SeparableBlur(const detail::ConvolveTaps& taps, std::int32_t width);

    // Blurs the width x height plane `src` (rows without padding). For every output row the
    // sink is called as sink(row, blurred) with the `width` blurred samples of that row;
    // calls for different rows run concurrently. Other tasks read source rows until the
    // whole blur is done, so the sink must not write into `src`.
    template <class Sink>
    void Apply(const float* src, std::int32_t width, std::int32_t height, Sink&& sink) const {
        Apply(src, width, height, sink, [] { return false; });
    }

    // The same, asking stop() (from several threads at once) before each row is blurred
    // horizontally and before each output row; once it answers true the tasks end early
    // and Apply returns false, some output rows never having reached the sink.
    template <class Sink, class Stop>
    bool Apply(const float* src, std::int32_t width, std::int32_t height, Sink&& sink,
               Stop&& stop) const;

    // Blurs `src` into `dst`, which must be a different plane.
    void Apply(const float* src, float* dst, std::int32_t width, std::int32_t height) const;

  private:
    // Rows blurred horizontally and waiting for the vertical sum, plus one output row, for
    // one task at a time: taken at the start of a block and given back at its end.
    float* AcquireRing(std::int32_t width) const;
    void ReleaseRing(float* ring) const;

    template <class Sink, class Stop>
    bool Block(const float* src, std::int32_t width, std::int32_t height, std::int64_t begin,
               std::int64_t end, Sink& sink, Stop& stop) const;

    detail::ConvolveTaps taps_;
    mutable std::mutex rings_mutex_;
    mutable std::size_t ring_floats_ = 0;
    mutable std::vector<std::unique_ptr<float[]>> rings_;
    mutable std::vector<float*> free_rings_;
};

template <class Sink, class Stop>
bool SeparableBlur::Apply(const float* src, std::int32_t width, std::int32_t height, Sink&& sink,
                          Stop&& stop) const {
    if (width <= 0 || height <= 0) return true;
    // One small context captured by reference keeps the loop body inside std::function's
    // local buffer: no allocation per pass.
    struct Context {
        const SeparableBlur* self;
        const float* src;
        std::int32_t width;
        std::int32_t height;
        std::remove_reference_t<Sink>* sink;
        std::remove_reference_t<Stop>* stop;
        std::atomic<bool> stopped{false};
    } context{this, src, width, height, &sink, &stop};
    ParallelFor(height, 64, [&context](std::int64_t begin, std::int64_t end) {
        if (context.stopped.load(std::memory_order_relaxed)) return;
        if (!context.self->Block(context.src, context.width, context.height, begin, end,
                                 *context.sink, *context.stop)) {
            context.stopped.store(true, std::memory_order_relaxed);
        }
    });
    return !context.stopped.load();
}

template <class Sink, class Stop>
bool SeparableBlur::Block(const float* src, std::int32_t width, std::int32_t height,
                          std::int64_t begin, std::int64_t end, Sink& sink, Stop& stop) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    float* ring = AcquireRing(width);
    // Gives the ring back however the block ends (a sink may throw).
    struct Return {
        const SeparableBlur* self;
        float* ring;
        ~Return() { self->ReleaseRing(ring); }
    } give_back{this, ring};
    const std::int32_t taps = taps_.count;
    const std::int32_t radius = taps_.Radius();
    float* blurred = ring + static_cast<std::size_t>(taps) * stride;
    // Source row r lives in slot r mod taps while rows r - radius .. r + radius are being
    // produced.
    auto slot = [ring, stride, taps](std::int64_t row) {
        return ring + static_cast<std::size_t>(row % taps) * stride;
    };
    std::int64_t next = std::max<std::int64_t>(0, begin - radius);
    const float* rows[detail::kMaxConvolveTaps];
    for (std::int64_t y = begin; y < end; ++y) {
        const std::int64_t last = std::min<std::int64_t>(height - 1, y + radius);
        for (; next <= last; ++next) {
            if (stop()) return false;
            detail::ConvolveRowSpan(src + static_cast<std::size_t>(next) * stride, slot(next),
                                    width, taps_);
        }
        for (std::int32_t j = 0; j < taps; ++j) {
            rows[j] = slot(std::clamp<std::int64_t>(y + j - radius, 0, height - 1));
        }
        if (stop()) return false;
        detail::ConvolveColumnSpan(rows, blurred, width, taps_);
        sink(static_cast<std::int32_t>(y), static_cast<const float*>(blurred));
    }
    return true;
}

}  // namespace corvex::math
