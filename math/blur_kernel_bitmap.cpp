/*
 * Draws a two-dimensional grey picture of a blur shape, centred in the picture, with red, green
 * and blue equal. Each public function gives DrawKernel the formula for one shape. DrawKernel
 * evaluates it at every pixel offset and rounds it to a byte. It returns nothing if the size is
 * not positive or any value is not finite.
 */
#include "math/blur_kernel_bitmap.h"

#include <algorithm>
#include <cmath>

#include "platform/portable_elementary.h"

namespace corvex::math {
namespace {

// Fills a picture from value(dx, dy) -> v * 255 (already clamped where the shape clamps).
template <class Grey>
std::optional<image::Bitmap24> DrawKernel(std::int32_t width, std::int32_t height, Grey grey) {
    if (width <= 0 || height <= 0) return std::nullopt;
    image::Bitmap24 bitmap(width, height);
    // The centre is width / 2, so an even width has one more pixel left of it: width 4 gives dx =
    // -2..1.
    const std::int32_t cx = width / 2;
    const std::int32_t cy = height / 2;
    for (std::int32_t i = 0; i < height; ++i) {
        for (std::int32_t j = 0; j < width; ++j) {
            const double g = grey(static_cast<double>(j - cx), static_cast<double>(i - cy));
            // One NaN or infinity discards the whole picture, for example the centre of a Gaussian
            // of width 0, which is 0 / 0.
            if (!std::isfinite(g)) return std::nullopt;
            // nearbyint rounds halves to even in the default rounding mode. A value outside
            // the byte range cannot come from the formulas; it is held at the range's ends.
            const double rounded = std::clamp(std::nearbyint(g), 0.0, 255.0);
            const auto level = static_cast<std::uint8_t>(rounded);
            bitmap.SetPixel(j, i, level, level, level);
        }
    }
    return bitmap;
}

}  // namespace

std::optional<image::Bitmap24> GaussianKernelBitmap(std::int32_t width, std::int32_t height,
                                                    float curve_width) {
    const double w = curve_width;
    return DrawKernel(width, height, [w](double dx, double dy) {
        return PortableExp((-(dx * dx) - dy * dy) / (w * w * 2.0)) * 255.0;
    });
}

std::optional<image::Bitmap24> ExponentialKernelBitmap(std::int32_t width, std::int32_t height,
                                                       float curve_width) {
    const double w = curve_width;
    return DrawKernel(width, height, [w](double dx, double dy) {
        // The product of two one-dimensional exponentials, kept as a float before scaling; only
        // its top is capped at 255.
        const auto v = static_cast<float>(PortableExp((0.0 - std::fabs(dy) / w) / w) *
                                          PortableExp((0.0 - std::fabs(dx) / w) / w));
        return std::min(static_cast<double>(v) * 255.0, 255.0);
    });
}

std::optional<image::Bitmap24> LorentzianKernelBitmap(std::int32_t width, std::int32_t height,
                                                      float curve_width) {
    const double w = curve_width;
    return DrawKernel(width, height, [w](double dx, double dy) {
        // At dx = dy = 1 and w = 2, r = 1 and the level is 127.5, which rounds to 128.
        const double r = (dx * dx + dy * dy) / w;
        return std::clamp(1.0 / (r * r + 1.0) * 255.0, 0.0, 255.0);
    });
}

std::optional<image::Bitmap24> CauchyKernelBitmap(std::int32_t width, std::int32_t height,
                                                  float curve_width) {
    const float w = curve_width;
    return DrawKernel(width, height, [w](double dx, double dy) {
        // Evaluated in float throughout, unlike the other shapes.
        const float fx = static_cast<float>(dx);
        const float fy = static_cast<float>(dy);
        const float r = (fx * fx + fy * fy) / w;
        const float v = 1.0f / (r * r + 1.0f);
        return std::clamp(static_cast<double>(v * 255.0f), 0.0, 255.0);
    });
}

}  // namespace corvex::math
