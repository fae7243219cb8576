/*
 * Draws small grey previews of the two deblur kernels on black bitmaps. The parametric picture
 * samples a GeneralisedGaussian at each pixel. The motion-blur picture draws a white anti-aliased
 * line through the centre and then brightens it. The line drawer steps along the longer axis and
 * blends each touched pixel toward the colour by its coverage.
 */
#include "plugins/morrow/deblur_kernel_pictures.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <utility>

#include "platform/portable_elementary.h"
#include "plugins/morrow/deblur_kernels.h"

namespace corvex::morrow {
namespace {

// Keeps the sign of v: Frac(2.7) = 0.7 and Frac(-2.7) = -0.7.
double Frac(double v) { return v - std::trunc(v); }

std::uint8_t Blend(std::uint8_t old, std::uint32_t target, double coverage) {
    // Example: old 0, target 255 and coverage 0.25 give 63.75, which rounds to 64.
    const double v = std::nearbyint(old * (1.0 - coverage) + double(target) * coverage);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

image::Bitmap24 CreateParametricPSFBitmap(float sigma, float aspect_ratio, float rotation,
                                          float kurtosis) {
    // Example: sigma 3 gives 15 + 1 = 16, which is raised to 17.
    auto n = static_cast<std::int32_t>(std::nearbyint(5.0 * sigma)) + 1;
    if (n % 2 == 0) ++n;
    image::Bitmap24 picture(n, n);
    // Integer division puts the centre on the middle pixel, 8 when n is 17.
    const auto c = static_cast<float>(n / 2);
    const GeneralisedGaussian shape(sigma, aspect_ratio, rotation, kurtosis, c, c);
    for (std::int32_t y = 0; y < n; ++y) {
        for (std::int32_t x = 0; x < n; ++x) {
            const double v = std::clamp(255.0 * shape.Value(x, y), 0.0, 255.0);
            const auto p = static_cast<std::uint8_t>(std::nearbyint(v));
            picture.SetPixel(x, y, p, p, p);
        }
    }
    return picture;
}

std::optional<image::Bitmap24> CreateMotionBlurPSFBitmap(float length, float angle) {
    try {
        const double whole = std::trunc(double{length});
        // Example: length 6.8 truncates to 6, is raised to 7 and gets 2 added, giving 9. Any
        // length under 5 gives 7.
        auto n = static_cast<std::int32_t>(std::max(whole, 5.0));
        if (n % 2 == 0) ++n;
        n += 2;
        image::Bitmap24 picture(n, n);  // black
        const double theta = -double{angle} * std::numbers::pi / 180.0;
        // The line runs from c - (ex, ey) to c + (ex, ey), so its length is whole + 0.2.
        const double r = whole / 2.0 + 0.1;
        const double c = n / 2;
        const double ex = r * PortableCos(theta);
        const double ey = r * PortableSin(theta);
        DrawAntialiasedCanvasLine(picture, c - ex, c - ey, c + ex, c + ey, 0xFFFFFF);
        for (std::int32_t y = 0; y < n; ++y) {
            for (std::int32_t x = 0; x < n; ++x) {
                // Only red is read because a white line on black leaves all three bytes equal. A
                // coverage byte of 100 becomes 150, and one of 170 becomes 255.
                const std::uint8_t red = picture.ScanLine(y)[3 * x + 2];
                const auto v =
                    static_cast<std::uint8_t>(std::min(std::nearbyint(1.5 * red), 255.0));
                picture.SetPixel(x, y, v, v, v);
            }
        }
        return picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void DrawAntialiasedCanvasLine(image::Bitmap24& canvas, double x0, double y0, double x1,
                               double y1, std::uint32_t colour) {
    for (const double v : {x0, y0, x1, y1}) {
        // The negated test also rejects NaN.
        if (!(std::fabs(v) <= 16777216.0)) return;
    }
    double dx = x1 - x0;
    double dy = y1 - y0;
    const bool steep = std::fabs(dy) > std::fabs(dx);
    // A steep line swaps its axes so it advances one pixel along its longer extent; plot swaps
    // them back.
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(dx, dy);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // dx is 0 only for a zero-length line, so this avoids dividing by zero.
    const double gradient = dx == 0.0 ? 0.0 : dy / dx;
    const std::uint32_t red = colour & 0xFF;
    const std::uint32_t green = (colour >> 8) & 0xFF;
    const std::uint32_t blue = (colour >> 16) & 0xFF;

    auto plot = [&](double a, double b, double c) {
        const double col = std::nearbyint(steep ? b : a);
        const double row = std::nearbyint(steep ? a : b);
        if (col < 0.0 || row < 0.0 || col >= canvas.Width() || row >= canvas.Height()) return;
        std::uint8_t* p = canvas.ScanLine(std::int32_t(row)) + 3 * std::int32_t(col);
        p[0] = Blend(p[0], blue, c);
        p[1] = Blend(p[1], green, c);
        p[2] = Blend(p[2], red, c);
    };

    double xend = std::nearbyint(x0);
    double yend = y0 + gradient * (xend - x0);
    // Part of the first end pixel's column that the line covers: x0 = 3.2 gives 1 - Frac(3.7) =
    // 0.3.
    double xgap = 1.0 - Frac(x0 + 0.5);
    const double xpxl1 = xend;
    const double ypxl1 = std::floor(yend);
    // Example: yend 4.25 gives 0.75 to row 4 and 0.25 to row 5, each scaled by xgap.
    plot(xpxl1, ypxl1, (1.0 - Frac(yend)) * xgap);
    plot(xpxl1, ypxl1 + 1.0, Frac(yend) * xgap);
    double intery = yend + gradient;

    xend = std::nearbyint(x1);
    yend = y1 + gradient * (xend - x1);
    // The far end covers its pixel from the left edge: x1 = 7.2 gives 0.7.
    xgap = Frac(x1 + 0.5);
    const double xpxl2 = xend;
    const double ypxl2 = std::floor(yend);
    plot(xpxl2, ypxl2, (1.0 - Frac(yend)) * xgap);
    plot(xpxl2, ypxl2 + 1.0, Frac(yend) * xgap);

    // The columns strictly between the end pixels split full coverage between two rows by intery's
    // fraction.
    for (auto x = static_cast<std::int64_t>(xpxl1) + 1; x <= static_cast<std::int64_t>(xpxl2) - 1;
         ++x) {
        const double base = std::floor(intery);
        plot(static_cast<double>(x), base, 1.0 - Frac(intery));
        plot(static_cast<double>(x), base + 1.0, Frac(intery));
        intery += gradient;
    }
}

}  // namespace corvex::morrow
