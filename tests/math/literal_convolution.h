// The separable convolution with repeated edges written straight from its definition: every
// row, then every column of the row result; per sample a float sum from 0 adding tap
// products in tap order, then one multiplication by `inv`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvex::math::literal {

inline std::vector<float> Convolve(const std::vector<float>& src, std::int32_t width,
                                   std::int32_t height, const std::vector<float>& taps,
                                   float inv) {
    const std::int32_t n = static_cast<std::int32_t>(taps.size());
    const std::int32_t c = n / 2;
    auto at = [width](std::vector<float>& plane, std::int32_t x, std::int32_t y) -> float& {
        return plane[static_cast<std::size_t>(y) * width + x];
    };
    std::vector<float> source = src, rows(src.size()), out(src.size());
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            float s = 0.0f;
            for (std::int32_t j = 0; j < n; ++j) {
                const float p = at(source, std::clamp(x + j - c, 0, width - 1), y) * taps[j];
                s = s + p;
            }
            at(rows, x, y) = s * inv;
        }
    }
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            float s = 0.0f;
            for (std::int32_t j = 0; j < n; ++j) {
                const float p = at(rows, x, std::clamp(y + j - c, 0, height - 1)) * taps[j];
                s = s + p;
            }
            at(out, x, y) = s * inv;
        }
    }
    return out;
}

}  // namespace corvex::math::literal
