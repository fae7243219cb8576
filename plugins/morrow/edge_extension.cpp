#include "plugins/morrow/edge_extension.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/parallel_for.h"

namespace corvex::morrow {
namespace {

std::int32_t BorderSize(std::int32_t side, std::int32_t m) {
    std::int32_t p = std::max(side / 5, 3 * m);
    if (p % 2 != 0) ++p;
    return p;
}

// Smoothing weight of border line k of a border `size` lines deep: 0.1 at its ends, 0.3 in
// its middle.
float SmoothingWeight(std::int32_t size, std::int32_t k) {
    const double half = size * 0.5;
    const double d = std::fabs(half - k) / half;
    return static_cast<float>((1.0 - d) * 0.2 + 0.1);
}

// Fills rows 0 .. py - 1 of image columns px .. px + w - 1 with the top border and copies
// it below the image. `p` is the padded plane, pw samples per row.
void TopAndBottomBorders(WorkPlane& p, std::int32_t w, std::int32_t h, const PadGeometry& g) {
    const std::int32_t px = g.px, py = g.py, m = g.m;
    if (py == 0) return;
    for (std::int32_t k = 0; k < m; ++k) {
        std::memcpy(p.Row(k) + px, p.Row(py + h - m + k) + px, sizeof(float) * std::size_t(w));
        std::memcpy(p.Row(py - m + k) + px, p.Row(py + k) + px, sizeof(float) * std::size_t(w));
    }
    const float* target = p.Row(py - m) + px;
    for (std::int32_t j = m; j < py - m; ++j) {
        // With m = 0 the row before the first border row is the image's last row.
        const float* above = (j == 0 ? p.Row(py + h - 1) : p.Row(j - 1)) + px;
        float* row = p.Row(j) + px;
        const auto wt = static_cast<float>(1.0 / (py - m - j + 1));
        const double keep = 1.0 - wt;
        for (std::int32_t x = 0; x < w; ++x) {
            row[x] = static_cast<float>(double{above[x]} * keep + double{target[x]} * wt);
        }
        const float hw = SmoothingWeight(py, j);
        const auto l = static_cast<float>(1.0 - 2.0 * hw);
        float prev = row[0];
        for (std::int32_t x = 0; x + 1 < w; ++x) {
            const auto v = static_cast<float>(double{prev} * hw + double{row[x + 1]} * hw +
                                              double{row[x]} * l);
            row[x] = v;
            prev = v;
        }
    }
    for (std::int32_t j = 0; j < py; ++j) {
        std::memcpy(p.Row(j + h + py) + px, p.Row(j) + px, sizeof(float) * std::size_t(w));
    }
}

// Fills columns 0 .. px - 1 of every row with the left border and copies it right of the
// image. Each border column is blended from the one before it and then smoothed down the
// column with a plain three-tap filter.
void LeftAndRightBorders(WorkPlane& p, std::int32_t w, const PadGeometry& g) {
    const std::int32_t px = g.px, m = g.m;
    const std::int32_t rows = p.Height();
    if (px == 0) return;
    ParallelFor(rows, 256, [&](std::int64_t begin, std::int64_t end) {
        for (auto j = std::int32_t(begin); j < end; ++j) {
            float* row = p.Row(j);
            for (std::int32_t k = 0; k < m; ++k) {
                row[k] = row[w + px - m + k];
                row[px - m + k] = row[px + k];
            }
        }
    });
    std::vector<float> blended(static_cast<std::size_t>(rows));
    for (std::int32_t i = m; i < px - m; ++i) {
        // With m = 0 the column before the first border column is the image's last column.
        const std::int32_t before = i == 0 ? px + w - 1 : i - 1;
        const auto wt = static_cast<float>(1.0 / (px - m - i + 1));
        const double keep = 1.0 - wt;
        for (std::int32_t j = 0; j < rows; ++j) {
            const float* row = p.Row(j);
            blended[std::size_t(j)] =
                static_cast<float>(double{row[before]} * keep + double{row[px - m]} * wt);
        }
        const float hw = SmoothingWeight(px, i);
        const auto l = static_cast<float>(1.0 - 2.0 * hw);
        float prev = blended[0];
        for (std::int32_t j = 0; j + 1 < rows; ++j) {
            const float cur = blended[std::size_t(j)];
            p.At(i, j) = static_cast<float>(double{prev} * hw +
                                            double{blended[std::size_t(j) + 1]} * hw +
                                            double{cur} * l);
            prev = cur;
        }
        p.At(i, rows - 1) = blended[std::size_t(rows) - 1];
    }
    ParallelFor(rows, 256, [&](std::int64_t begin, std::int64_t end) {
        for (auto j = std::int32_t(begin); j < end; ++j) {
            float* row = p.Row(j);
            std::memcpy(row + w + px, row, sizeof(float) * std::size_t(px));
        }
    });
}

}  // namespace

PadGeometry PadPlaneGeometry(std::int32_t width, std::int32_t height) {
    PadGeometry g;
    g.m = std::min({1, width / 3, height / 3});
    g.px = BorderSize(width, g.m);
    g.py = BorderSize(height, g.m);
    g.ox = g.px / 2;
    g.oy = g.py / 2;
    return g;
}

WorkPlane CropRegion(const float* source, std::int32_t source_width, std::int32_t source_height,
                     std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    WorkPlane result(width, height, false);
    const std::int32_t j0 = std::max(0, -top);
    const std::int32_t j1 = std::min(height, source_height - top);
    const std::int32_t i0 = std::max(0, -left);
    const std::int32_t i1 = std::min(width, source_width - left);
    if (i1 <= i0 || j1 <= j0) return result;
    ParallelFor(j1 - j0, 64, [&](std::int64_t begin, std::int64_t end) {
        for (auto j = std::int32_t(j0 + begin); j < j0 + end; ++j) {
            const float* src =
                source + std::size_t(j + top) * std::size_t(source_width) + (i0 + left);
            std::memcpy(result.Row(j) + i0, src, sizeof(float) * std::size_t(i1 - i0));
        }
    });
    return result;
}

WorkPlane PadPlane(const float* source, std::int32_t width, std::int32_t height,
                   PadGeometry* geometry) {
    const PadGeometry g = PadPlaneGeometry(width, height);
    WorkPlane p = CropRegion(source, width, height, -g.px, -g.py, width + 2 * g.px,
                             height + 2 * g.py);
    TopAndBottomBorders(p, width, height, g);
    LeftAndRightBorders(p, width, g);
    WorkPlane e(width + g.px, height + g.py, false);
    ParallelFor(e.Height(), 64, [&](std::int64_t begin, std::int64_t end) {
        for (auto j = std::int32_t(begin); j < end; ++j) {
            std::memcpy(e.Row(j), p.Row(j + g.oy) + g.ox, sizeof(float) * std::size_t(e.Width()));
        }
    });
    if (geometry != nullptr) *geometry = g;
    return e;
}

}  // namespace corvex::morrow
