#include "math/blur_separable.h"

#include <cstring>

namespace corvex::math {

detail::ConvolveTaps MakeConvolveTaps(const BlurKernel& kernel) {
    detail::ConvolveTaps taps;
    for (int j = 0; j < kKernelTaps; ++j) taps.taps[j] = kernel.Kernel[j];
    taps.inv = static_cast<float>(1.0 / static_cast<double>(kernel.KernelSum));
    return taps;
}

void SeparableBlur::RowPass(const float* src, float* scratch, std::int32_t width,
                            std::int64_t begin, std::int64_t end) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    for (std::int64_t y = begin; y < end; ++y) {
        const std::size_t offset = static_cast<std::size_t>(y) * stride;
        detail::ConvolveRowSpan(src + offset, scratch + offset, width, taps_);
    }
}

void SeparableBlur::Apply(const float* src, float* scratch, float* dst, std::int32_t width,
                          std::int32_t height) const {
    const std::size_t stride = static_cast<std::size_t>(width);
    Apply(src, scratch, width, height,
          [dst, stride](std::int32_t row, std::int32_t x_begin, std::int32_t count,
                        const float* blurred) {
              std::memcpy(dst + static_cast<std::size_t>(row) * stride + x_begin, blurred,
                          static_cast<std::size_t>(count) * sizeof(float));
          });
}

}  // namespace corvex::math
