/*
 * Blurs a float plane in two separable passes and converts a float RGB container to a 24-bit
 * bitmap. Each pass works in float and adds the tap products from the lowest offset upward, so the
 * rounding order is fixed and the output can serve as an exact reference. The row pass writes a
 * temporary plane, and the column pass reads it into the result.
 */
#include "tests/tessel/literal_multiscale.h"

#include <algorithm>
#include <cmath>

namespace corvex::tessel::literal {
namespace {

void ConvolveRow(std::int32_t y, const std::vector<float>& k, float inv, const Plane& src,
                 Plane& dst) {
    // c is half the tap count rounded down; 11 taps give c = 5 and offsets -5 to 5.
    const std::int32_t c = static_cast<std::int32_t>(k.size()) / 2;
    for (std::int32_t x = 0; x < src.width; ++x) {
        float s = 0.0f;
        for (std::int32_t j = -c; j <= c; ++j) {
            // Clamping repeats the edge sample: at x = 0 with c = 5, column 0 is read for all six
            // taps from -5 to 0.
            const float product = src.at(std::clamp(x + j, 0, src.width - 1), y) * k[j + c];
            s = s + product;
        }
        // The sum is multiplied by the precomputed reciprocal, which can round differently from
        // dividing by kernel_sum.
        dst.at(x, y) = s * inv;
    }
}

void ConvolveColumn(std::int32_t x, const std::vector<float>& k, float inv, const Plane& src,
                    Plane& dst) {
    const std::int32_t c = static_cast<std::int32_t>(k.size()) / 2;
    for (std::int32_t y = 0; y < src.height; ++y) {
        float s = 0.0f;
        for (std::int32_t j = -c; j <= c; ++j) {
            const float product = src.at(x, std::clamp(y + j, 0, src.height - 1)) * k[j + c];
            s = s + product;
        }
        dst.at(x, y) = s * inv;
    }
}

float Clamped(float v) {
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    return v;
}

}  // namespace

Plane BlurPlane(const Plane& src, const std::vector<float>& kernel, float kernel_sum) {
    const float inv = 1.0f / kernel_sum;
    Plane t(src.width, src.height);
    Plane r(src.width, src.height);
    for (std::int32_t y = 0; y < src.height; ++y) ConvolveRow(y, kernel, inv, src, t);
    for (std::int32_t x = 0; x < src.width; ++x) ConvolveColumn(x, kernel, inv, t, r);
    return r;
}

image::Bitmap24 MakePreviewBitmap(const image::TDataContainerRGB& container) {
    image::Bitmap24 bitmap(container.Width(), container.Height());
    auto byte = [](float v) {
        // nearbyint uses the current rounding mode, round-half-to-even by default: 0.5 scales to
        // 127.5 and becomes 128.
        return static_cast<std::uint8_t>(std::nearbyint(Clamped(v) * 255.0f));
    };
    for (std::int32_t y = 0; y < container.Height(); ++y) {
        for (std::int32_t x = 0; x < container.Width(); ++x) {
            const image::TRGB96Pixel p = container.GetPixel(x, y);
            bitmap.SetPixel(x, y, byte(p.Red), byte(p.Green), byte(p.Blue));
        }
    }
    return bitmap;
}

}  // namespace corvex::tessel::literal
