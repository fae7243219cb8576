#include "image/antialias.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace corvex::image {
namespace {

// Far beyond any image side; keeps the column loop bounded for absurd coordinates.
constexpr double kCoordinateLimit = 16777216.0;  // 2^24

// Part of v after the point, with the sign of v.
double Frac(double v) { return v - std::trunc(v); }

}  // namespace

void DrawAntialiasedLine(TDataContainer& container, double x0, double y0, double x1, double y1,
                         float value) {
    if (!container.IsValid() || container.Width() <= 0 || container.Height() <= 0) return;
    for (const double v : {x0, y0, x1, y1}) {
        if (!(std::fabs(v) <= kCoordinateLimit)) return;  // also refuses NaN
    }

    double dx = x1 - x0;
    double dy = y1 - y0;
    const bool steep = std::fabs(dy) > std::fabs(dx);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(dx, dy);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Coinciding endpoints have no slope; they draw a dot.
    const double gradient = dx == 0.0 ? 0.0 : dy / dx;

    const std::int64_t last_col = container.Width() - 1;
    const std::int64_t last_row = container.Height() - 1;
    // Blends `value` into the sample at (a, b) of the walk (b, a for a steep line) with
    // coverage c. Coordinates are clamped onto the plane, so nothing is written outside it.
    auto plot = [&](double a, double b, double c) {
        const double along = std::nearbyint(std::max(a, 0.0));
        const double across = std::nearbyint(std::max(b, 0.0));
        std::int64_t col = static_cast<std::int64_t>(steep ? across : along);
        std::int64_t row = static_cast<std::int64_t>(steep ? along : across);
        col = std::min(col, last_col);
        row = std::min(row, last_row);
        const auto x = static_cast<std::int32_t>(col);
        const auto y = static_cast<std::int32_t>(row);
        const double old = container.GetPixel(x, y);
        container.SetPixel(x, y, static_cast<float>(old * (1.0 - c) + double{value} * c));
    };

    // First endpoint.
    double xend = std::nearbyint(x0);
    double yend = y0 + gradient * (xend - x0);
    double xgap = 1.0 - Frac(x0 + 0.5);
    const double xpxl1 = xend;
    const double ypxl1 = std::floor(yend);
    plot(xpxl1, ypxl1, (1.0 - Frac(yend)) * xgap);
    plot(xpxl1, ypxl1 + 1.0, Frac(yend) * xgap);
    double intery = yend + gradient;

    // Second endpoint.
    xend = std::nearbyint(x1);
    yend = y1 + gradient * (xend - x1);
    xgap = Frac(x1 + 0.5);
    const double xpxl2 = xend;
    const double ypxl2 = std::floor(yend);
    plot(xpxl2, ypxl2, (1.0 - Frac(yend)) * xgap);
    plot(xpxl2, ypxl2 + 1.0, Frac(yend) * xgap);

    // The span between them, one column (or row) at a time.
    const auto first = static_cast<std::int64_t>(xpxl1) + 1;
    const auto last = static_cast<std::int64_t>(xpxl2) - 1;
    for (std::int64_t x = first; x <= last; ++x) {
        const double base = std::floor(intery);
        plot(static_cast<double>(x), base, 1.0 - Frac(intery));
        plot(static_cast<double>(x), base + 1.0, Frac(intery));
        intery += gradient;
    }
}

}  // namespace corvex::image
