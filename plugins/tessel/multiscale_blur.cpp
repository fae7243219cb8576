#include "plugins/tessel/multiscale_blur.h"

#include <cstddef>
#include <cstring>

#include "math/blur_separable.h"

namespace corvex::tessel {

bool BlurPlane(const float* src, float* dst, float* temp, std::int32_t width, std::int32_t height,
               std::span<const float> taps, float kernel_sum, const JobSink* stop) {
    if (width <= 0 || height <= 0 || taps.empty()) return true;
    const math::SeparableBlur blur(math::detail::MakeConvolveTaps(taps, 1.0f / kernel_sum), width);
    const std::size_t stride = static_cast<std::size_t>(width);
    // The passes read source rows until the whole plane is done, so an in-place blur
    // collects its rows in `temp` first.
    float* out = dst == src ? temp : dst;
    const bool done = blur.Apply(
        src, width, height,
        [out, stride](std::int32_t row, const float* blurred) {
            std::memcpy(out + static_cast<std::size_t>(row) * stride, blurred,
                        stride * sizeof(float));
        },
        [stop] { return stop != nullptr && stop->Terminated(); });
    if (!done) return false;
    if (out != dst) std::memcpy(dst, out, stride * static_cast<std::size_t>(height) * sizeof(float));
    return true;
}

}  // namespace corvex::tessel
