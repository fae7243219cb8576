#include "plugins/kavel/blur_data_container.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace corvex::kavel {
namespace {

// One pass along a line of `length` samples, `step` apart: out[i] = mean of in[i - r ..
// i + r], indices held inside the line, by a running sum rounded to float after each step.
void RunningMean(const float* in, float* out, std::int32_t length, std::ptrdiff_t step,
                 std::int32_t radius) {
    const double count = static_cast<float>(2 * radius + 1);
    auto at = [&](std::int32_t i) { return double{in[std::clamp(i, 0, length - 1) * step]}; };
    float sum = 0.0f;
    for (std::int32_t j = -radius; j <= radius; ++j) sum = static_cast<float>(sum + at(j));
    for (std::int32_t i = 0; i < length; ++i) {
        out[i * step] = static_cast<float>(sum / count);
        sum = static_cast<float>(sum + at(std::min(i + radius + 1, length - 1)));
        sum = static_cast<float>(sum - at(std::max(i - radius, 0)));
    }
}

}  // namespace

std::int32_t TBlurDataContainer::BoxBlur(std::int32_t radius) {
    if (!IsValid() || radius < 0 || SampleCount() == 0) return 0;
    const std::unique_ptr<float[]> temp(new float[SampleCount()]);
    for (std::int32_t y = 0; y < FHeight; ++y) {
        RunningMean(GetScanLine(y), temp.get() + Index(0, y), FWidth, 1, radius);
    }
    for (std::int32_t x = 0; x < FWidth; ++x) {
        RunningMean(temp.get() + x, FIntensityPtr + x, FHeight, FWidth, radius);
    }
    return 0;
}

}  // namespace corvex::kavel
