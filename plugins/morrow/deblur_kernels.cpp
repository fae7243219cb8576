#include "plugins/morrow/deblur_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "image/antialias.h"
#include "image/data_container.h"
#include "platform/parallel_for.h"
#include "platform/portable_elementary.h"
#include "plugins/morrow/work_plane.h"

namespace corvex::morrow {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// kernel(x, y) := source((x + width div 2) mod width, (y + height div 2) mod height) / sum:
// the centre of `source` lands on sample (0, 0).
void ShiftToOrigin(const float* source, float* kernel, std::int32_t width, std::int32_t height,
                   double sum) {
    const std::int32_t hx = width / 2;
    const std::int32_t hy = height / 2;
    ParallelFor(height, 64, [&](std::int64_t begin, std::int64_t end) {
        for (auto y = std::int32_t(begin); y < end; ++y) {
            const float* src = source + std::size_t((y + hy) % height) * std::size_t(width);
            float* dst = kernel + std::size_t(y) * std::size_t(width);
            for (std::int32_t x = 0; x < width; ++x) {
                dst[x] = static_cast<float>(double{src[(x + hx) % width]} / sum);
            }
        }
    });
}

}  // namespace

float Power32(float x, float exponent) {
    if (exponent == 0.0f) return 1.0f;
    if (x == 0.0f && exponent > 0.0f) return 0.0f;
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 64.0f) {
        const auto n = static_cast<int>(std::fabs(exponent));
        double result = 1.0;
        for (int i = 0; i < n; ++i) result = static_cast<float>(result * x);
        return static_cast<float>(exponent < 0.0f ? 1.0 / result : result);
    }
    return static_cast<float>(PortableExp(double{exponent} * PortableLog(double{x})));
}

GeneralisedGaussian::GeneralisedGaussian(float sigma, float aspect_ratio, float rotation,
                                         float kurtosis, float cx, float cy) {
    const auto theta = static_cast<float>(-double{rotation} * kDegreesToRadians);
    const double sine = PortableSin(double{theta});
    const double cosine = PortableCos(double{theta});
    sn_ = static_cast<float>(sine);
    cs_ = static_cast<float>(cosine);
    // The centre is rotated with the double sine and cosine, the samples with their float
    // roundings, so the centre's own sample can sit a rounding away from it.
    u0_ = static_cast<float>(double{cx} * cosine + double{cy} * sine);
    v0_ = static_cast<float>(-double{cx} * sine + double{cy} * cosine);
    s_ = static_cast<float>(1.5 * sigma);
    aspect_ = aspect_ratio == 0.0f ? 0.01f : aspect_ratio;
    kurtosis_ = kurtosis;
}

float GeneralisedGaussian::Value(std::int32_t x, std::int32_t y) const {
    const auto u = static_cast<float>(double(x) * cs_ + double(y) * sn_);
    const auto v = static_cast<float>(-double(x) * sn_ + double(y) * cs_);
    const double a = std::fabs(double{u} - u0_) / s_;
    const double b = std::fabs(double{v} - v0_) / (double{s_} * aspect_);
    const auto r = static_cast<float>(std::sqrt(a * a + b * b));
    return static_cast<float>(PortableExp(-double{Power32(r, kurtosis_)}));
}

double GeneralisedGaussian::ZeroBeyond() const {
    // exp(-p) rounds to float 0 once p exceeds about 103.9; r is at least the distance over
    // the longer semi-axis scale, and two samples cover the rounding of the rotation.
    constexpr double kUnderflowExponent = 110.0;
    if (!(kurtosis_ > 0.0f)) return std::numeric_limits<double>::infinity();
    const double r = PortablePow(kUnderflowExponent, 1.0 / kurtosis_);
    return r * double{s_} * std::max(1.0, double{aspect_}) + 2.0;
}

void CreateParametricPSF(float* kernel, std::int32_t width, std::int32_t height, float sigma,
                         float aspect_ratio, float rotation, float kurtosis) {
    const GeneralisedGaussian shape(sigma, aspect_ratio, rotation, kurtosis, float(width / 2),
                                    float(height / 2));
    WorkPlane values(width, height, false);  // zero-filled
    // Only the disc where values can be non-zero is evaluated; a wide kernel is evaluated
    // everywhere.
    const double reach = shape.ZeroBeyond();
    const double cx = width / 2, cy = height / 2;
    ParallelFor(height, 16, [&](std::int64_t begin, std::int64_t end) {
        for (auto y = std::int32_t(begin); y < end; ++y) {
            const double dy = y - cy;
            const double half_chord = reach * reach - dy * dy;
            if (!(half_chord >= 0.0)) continue;
            const double dx = std::sqrt(half_chord);
            const auto x0 = static_cast<std::int32_t>(std::max(0.0, std::floor(cx - dx)));
            const auto x1 = static_cast<std::int32_t>(std::min(width - 1.0, std::ceil(cx + dx)));
            float* row = values.Row(y);
            for (std::int32_t x = x0; x <= x1; ++x) {
                row[x] = std::clamp(shape.Value(x, y), 0.0f, 1.0f);
            }
        }
    });
    // The sum runs in float, rows outer, as the normalisation is defined.
    float sum = 0.0f;
    const float* all = values.Re();
    for (std::size_t i = 0, n = values.SampleCount(); i < n; ++i) sum += all[i];
    ShiftToOrigin(values.Re(), kernel, width, height, sum);
}

void CreateMotionBlurPSF(float* kernel, std::int32_t width, std::int32_t height, float length,
                         float angle) {
    const double whole = std::trunc(double{length});
    const double theta = -double{angle} * std::numbers::pi / 180.0;
    const double r = whole / 2.0 + 0.1;
    const std::int32_t cx = width / 2;
    const std::int32_t cy = height / 2;
    const double ex = r * PortableCos(theta);
    const double ey = r * PortableSin(theta);

    image::TDataContainer line(width, height, false);
    if (!line.IsValid()) throw std::bad_alloc();
    // Samples the line may touch: its end columns and rows, and the neighbours the
    // anti-aliasing blends into.
    const double reach_x = std::ceil(std::fabs(ex)) + 2.0;
    const double reach_y = std::ceil(std::fabs(ey)) + 2.0;
    if (cx - reach_x >= 0.0 && cx + reach_x <= width - 1.0 && cy - reach_y >= 0.0 &&
        cy + reach_y <= height - 1.0) {
        image::DrawAntialiasedLine(line, cx - ex, cy - ey, cx + ex, cy + ey, 1.0f);
    } else {
        // The line leaves the plane: draw it whole on a canvas around it, centred at the
        // same parity as the plane's centre (rounding halves to even is unchanged by an
        // even shift), and keep only the part that falls on the plane.
        const auto side_x = static_cast<std::int32_t>(2.0 * reach_x) + 8;
        const auto side_y = static_cast<std::int32_t>(2.0 * reach_y) + 8;
        const std::int32_t tcx = side_x / 2 + ((side_x / 2 - cx) & 1);
        const std::int32_t tcy = side_y / 2 + ((side_y / 2 - cy) & 1);
        image::TDataContainer canvas(side_x + 2, side_y + 2, false);
        if (!canvas.IsValid()) throw std::bad_alloc();
        image::DrawAntialiasedLine(canvas, tcx - ex, tcy - ey, tcx + ex, tcy + ey, 1.0f);
        for (std::int32_t j = 0; j < canvas.Height(); ++j) {
            const std::int32_t y = j - tcy + cy;
            if (y < 0 || y >= height) continue;
            for (std::int32_t i = 0; i < canvas.Width(); ++i) {
                const std::int32_t x = i - tcx + cx;
                if (x >= 0 && x < width) line.SetPixel(x, y, canvas.GetPixel(i, j));
            }
        }
    }
    double sum = 0.0;
    const float* all = line.ImageDataPtr();
    for (std::size_t i = 0, n = line.SampleCount(); i < n; ++i) sum += all[i];
    ShiftToOrigin(all, kernel, width, height, sum);
}

}  // namespace corvex::morrow
