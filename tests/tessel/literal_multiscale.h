// Plain, single-threaded renderings of the shared multiscale pieces, written straight from
// their definitions: one row or column at a time, no reordering, fusion or vectorisation.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"

namespace corvex::tessel::literal {

struct Plane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> v;

    Plane() = default;
    Plane(std::int32_t w, std::int32_t h) : width(w), height(h), v(std::size_t(w) * h, 0.0f) {}
    float& at(std::int32_t x, std::int32_t y) { return v[std::size_t(y) * width + x]; }
    float at(std::int32_t x, std::int32_t y) const { return v[std::size_t(y) * width + x]; }
};

// The separable convolution: every row of `src` into a temporary plane, then every column
// of it into the result; each sample a float sum of tap products from offset -n div 2 up,
// edge coordinates clamped, times 1 / kernel_sum in float.
Plane BlurPlane(const Plane& src, const std::vector<float>& kernel, float kernel_sum);

// Each channel clamped, times 255 in float, rounded halves to even, bytes blue, green, red.
image::Bitmap24 MakePreviewBitmap(const image::TDataContainerRGB& container);

}  // namespace corvex::tessel::literal
