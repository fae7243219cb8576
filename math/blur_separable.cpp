#include "math/blur_separable.h"

#include <cstring>
#include <vector>

namespace corvex::math {

detail::ConvolveTaps MakeConvolveTaps(const BlurKernel& kernel) {
    detail::ConvolveTaps taps;
    for (int j = 0; j < kKernelTaps; ++j) taps.taps[j] = kernel.Kernel[j];
    taps.inv = static_cast<float>(1.0 / static_cast<double>(kernel.KernelSum));
    return taps;
}

float* SeparableBlur::RingBuffer(std::int32_t width) {
    thread_local std::vector<float> ring;
    const std::size_t needed = static_cast<std::size_t>(kKernelTaps + 1) * width;
    if (ring.size() < needed) ring.resize(needed);
    return ring.data();
}

void SeparableBlur::Apply(const float* src, float* dst, std::int32_t width,
                          std::int32_t height) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    Apply(src, width, height, [dst, stride](std::int32_t row, const float* blurred) {
        std::memcpy(dst + static_cast<std::size_t>(row) * stride, blurred, stride * sizeof(float));
    });
}

}  // namespace corvex::math
