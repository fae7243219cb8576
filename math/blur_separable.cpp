#include "math/blur_separable.h"

#include <cstring>
#include <memory>

namespace corvex::math {

detail::ConvolveTaps MakeConvolveTaps(const BlurKernel& kernel) {
    return detail::MakeConvolveTaps(std::span<const float>(kernel.Kernel.data(), kKernelTaps),
                                    static_cast<float>(1.0 / static_cast<double>(kernel.KernelSum)));
}

SeparableBlur::SeparableBlur(const BlurKernel& kernel, std::int32_t width)
    : SeparableBlur(MakeConvolveTaps(kernel), width) {}

SeparableBlur::SeparableBlur(const detail::ConvolveTaps& taps, std::int32_t width) : taps_(taps) {
    // One ring for every thread that can work on a pass at once.
    const int threads = ParallelThreadCount();
    std::vector<float*> rings;
    for (int i = 0; i < threads; ++i) rings.push_back(AcquireRing(width));
    for (float* ring : rings) ReleaseRing(ring);
}

float* SeparableBlur::AcquireRing(std::int32_t width) const {
    const std::size_t needed =
        static_cast<std::size_t>(taps_.count + 1) * static_cast<std::size_t>(width > 0 ? width : 1);
    std::lock_guard lock(rings_mutex_);
    if (needed > ring_floats_) {
        // Only between Apply calls can no ring be in use; older rings are simply dropped
        // from the free list and stay owned until the object ends.
        free_rings_.clear();
        ring_floats_ = needed;
    }
    if (free_rings_.empty()) {
        // Not cleared: a block writes every ring row before it reads it, and the first
        // writes then happen on the pool thread that owns the block.
        rings_.push_back(std::make_unique_for_overwrite<float[]>(ring_floats_));
        return rings_.back().get();
    }
    float* ring = free_rings_.back();
    free_rings_.pop_back();
    return ring;
}

void SeparableBlur::ReleaseRing(float* ring) const {
    std::lock_guard lock(rings_mutex_);
    free_rings_.push_back(ring);
}

void SeparableBlur::Apply(const float* src, float* dst, std::int32_t width,
                          std::int32_t height) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    Apply(src, width, height, [dst, stride](std::int32_t row, const float* blurred) {
        std::memcpy(dst + static_cast<std::size_t>(row) * stride, blurred, stride * sizeof(float));
    });
}

}  // namespace corvex::math
