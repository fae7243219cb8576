// Border extension: sizes, the untouched image area, constant planes and the seamless wrap.
#include "plugins/morrow/edge_extension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_planes.h"

namespace corvex::morrow {
namespace {

// The expected values follow LiteralPad's rule: m = min(1, w/3, h/3), and the border is side/5,
// raised to 3m and then rounded up to even. For 10x10 that gives 2, raised to 3, then 4. For 2x5,
// m = 0, so px = 0 and py goes from 1 to 2.
TEST(EdgeExtension, Geometry) {
    struct Case {
        std::int32_t w, h, m, px, py;
    };
    const Case cases[] = {{500, 400, 1, 100, 80}, {10, 10, 1, 4, 4}, {11, 7, 1, 4, 4},
                          {2, 5, 0, 0, 2},        {1, 1, 0, 0, 0},   {3, 3, 1, 4, 4}};
    for (const Case& c : cases) {
        const PadGeometry g = PadPlaneGeometry(c.w, c.h);
        EXPECT_EQ(g.m, c.m) << c.w << "x" << c.h;
        EXPECT_EQ(g.px, c.px) << c.w << "x" << c.h;
        EXPECT_EQ(g.py, c.py) << c.w << "x" << c.h;
        // The image sits at half the border from the top-left corner.
        EXPECT_EQ(g.ox, c.px / 2);
        EXPECT_EQ(g.oy, c.py / 2);
        const auto plane = testing::RandomPlane(c.w, c.h, 1);
        PadGeometry out;
        const WorkPlane e = PadPlane(plane.data(), c.w, c.h, &out);
        // The padded plane adds one border width in total per axis, px across and py down.
        EXPECT_EQ(e.Width(), c.w + c.px);
        EXPECT_EQ(e.Height(), c.h + c.py);
    }
}

TEST(EdgeExtension, ImageAreaCopiedUnchanged) {
    for (const auto& [w, h] : {std::pair{11, 7}, std::pair{40, 23}, std::pair{2, 5}}) {
        const auto plane = testing::RandomPlane(w, h, 9);
        PadGeometry g;
        const WorkPlane e = PadPlane(plane.data(), w, h, &g);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                ASSERT_EQ(e.At(x + g.ox, y + g.oy), plane[std::size_t(y) * w + x]);
    }
}

// The sizes include ones with m = 0 (2x5, 1x1, 7x2), where no rows are blended.
TEST(EdgeExtension, ConstantPlaneStaysConstant) {
    for (const auto& [w, h] : {std::pair{10, 10}, std::pair{31, 17}, std::pair{2, 5},
                              std::pair{1, 1}, std::pair{7, 2}}) {
        const std::vector<float> plane(std::size_t(w) * h, 0.375f);
        const WorkPlane e = PadPlane(plane.data(), w, h, nullptr);
        for (std::size_t i = 0; i < e.SampleCount(); ++i)
            ASSERT_NEAR(e.Re()[i], 0.375f, 1e-7) << w << "x" << h << " at " << i;
    }
}

// Read periodically, the extended plane has no jump: neighbouring samples across the wrap
// differ no more than a blend step, far less than the image's own edge-to-edge difference.
TEST(EdgeExtension, WrapIsSmooth) {
    // The ramp runs from 0 to 103/104; its left and right columns differ by 59/104, about 0.57.
    const std::int32_t w = 60, h = 45;
    std::vector<float> ramp(std::size_t(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) ramp[std::size_t(y) * w + x] = (x + y) / 104.0f;
    const WorkPlane e = PadPlane(ramp.data(), w, h, nullptr);
    double worst = 0.0;
    for (std::int32_t y = 0; y < e.Height(); ++y)
        for (std::int32_t x = 0; x < e.Width(); ++x) {
            const float v = e.At(x, y);
            // The % operator makes the last column and row compare with the first, which tests the
            // wrap.
            worst = std::max(worst, double(std::fabs(v - e.At((x + 1) % e.Width(), y))));
            worst = std::max(worst, double(std::fabs(v - e.At(x, (y + 1) % e.Height()))));
        }
    EXPECT_LT(worst, 0.1);  // the image's own edges differ by about 0.57
}

// The extension written out sample by sample on the doubly framed plane P: the blended and
// recursively smoothed top rows, their copy below, then the blended and three-tap smoothed
// left columns over every row, their copy to the right, and the cut-out at (ox, oy).
std::vector<float> LiteralPad(const std::vector<float>& s, std::int32_t w, std::int32_t h) {
    // m is 0 when either side is below 3, and this empties every copy and blend loop.
    const std::int32_t m = std::min({1, w / 3, h / 3});
    auto border = [m](std::int32_t side) {
        std::int32_t p = side / 5;
        if (p < 3 * m) p = 3 * m;
        return p % 2 != 0 ? p + 1 : p;
    };
    const std::int32_t px = border(w), py = border(h);
    // P frames the image with a full border on every side; the result is cut from it later.
    const std::int32_t pw = w + 2 * px, ph = h + 2 * py;
    std::vector<float> p(std::size_t(pw) * ph, 0.0f);
    auto at = [&](std::int32_t x, std::int32_t y) -> float& {
        return p[std::size_t(y) * pw + std::size_t(x)];
    };
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) at(x + px, y + py) = s[std::size_t(y) * w + x];
    // The weight is 0.3 at the middle of the border and falls to 0.1 at its ends. With size 4 and
    // k = 1: d = 0.5, so the weight is 0.2.
    auto weight = [](std::int32_t size, std::int32_t k) {
        const double d = std::fabs(size * 0.5 - k) / (size * 0.5);
        return static_cast<float>((1.0 - d) * 0.2 + 0.1);
    };
    // Frame row k takes the image's bottom rows, and the rows just above the image repeat its top
    // rows, so the blend runs from one image edge to the other.
    for (std::int32_t x = px; x < px + w; ++x)
        for (std::int32_t k = 0; k < m; ++k) {
            at(x, k) = at(x, py + h - m + k);
            at(x, py - m + k) = at(x, py + k);
        }
    for (std::int32_t j = m; j < py - m; ++j) {
        // wt = 1/(py-m-j+1) rises to 1/2 on the last blended row. With py = 4 and m = 1, rows 1
        // and 2 get 1/3 and 1/2, each mixing the row above with row py-m.
        const auto wt = static_cast<float>(1.0 / (py - m - j + 1));
        for (std::int32_t x = px; x < px + w; ++x)
            at(x, j) = static_cast<float>(double{at(x, j - 1)} * (1.0 - wt) +
                                          double{at(x, py - m)} * wt);
        const float hw = weight(py, j);
        const auto l = static_cast<float>(1.0 - 2.0 * hw);
        float prev = at(px, j);
        // prev takes the smoothed value just written, so this pass is recursive. The first sample
        // uses itself as its left neighbour, and the last image column is left as it is.
        for (std::int32_t x = px; x <= px + w - 2; ++x) {
            const auto v = static_cast<float>(double{prev} * hw + double{at(x + 1, j)} * hw +
                                              double{at(x, j)} * l);
            at(x, j) = v;
            prev = v;
        }
    }
    // The finished top border is repeated below the image, so rows py+h onward match rows 0
    // onward.
    for (std::int32_t j = 0; j < py; ++j)
        for (std::int32_t x = px; x < px + w; ++x) at(x, j + h + py) = at(x, j);
    // The column copies run over the full framed height ph, so they include the new top and bottom
    // borders.
    for (std::int32_t j = 0; j < ph; ++j)
        for (std::int32_t k = 0; k < m; ++k) {
            at(k, j) = at(w + px - m + k, j);
            at(px - m + k, j) = at(px + k, j);
        }
    for (std::int32_t i = m; i < px - m; ++i) {
        const auto wt = static_cast<float>(1.0 / (px - m - i + 1));
        for (std::int32_t j = 0; j < ph; ++j)
            at(i, j) = static_cast<float>(double{at(i - 1, j)} * (1.0 - wt) +
                                          double{at(px - m, j)} * wt);
        const float hw = weight(px, i);
        const auto l = static_cast<float>(1.0 - 2.0 * hw);
        // Unlike the row pass, prev keeps the unsmoothed value, which makes this a plain three-tap
        // filter; the last row is not changed.
        float prev = at(i, 0);
        for (std::int32_t j = 0; j <= ph - 2; ++j) {
            const float cur = at(i, j);
            at(i, j) = static_cast<float>(double{prev} * hw + double{at(i, j + 1)} * hw +
                                          double{cur} * l);
            prev = cur;
        }
    }
    // The left border is repeated to the right of the image.
    for (std::int32_t j = 0; j < ph; ++j)
        for (std::int32_t i = 0; i < px; ++i) at(i + w + px, j) = at(i, j);
    // The cut runs from column px/2 through the image into the first px/2 columns of the copied
    // right border. Read periodically, the end joins left-border column px/2-1 to column px/2.
    const std::int32_t ox = px / 2, oy = py / 2;
    std::vector<float> e(std::size_t(w + px) * (h + py));
    for (std::int32_t j = 0; j < h + py; ++j)
        for (std::int32_t i = 0; i < w + px; ++i)
            e[std::size_t(j) * (w + px) + i] = at(i + ox, j + oy);
    return e;
}

// ASSERT_EQ on floats requires the engine to match the literal steps bit for bit.
TEST(EdgeExtension, EqualsTheSampleBySampleExtension) {
    for (const auto& [w, h] : {std::pair{10, 10}, std::pair{11, 7}, std::pair{3, 3},
                              std::pair{47, 31}, std::pair{120, 95}}) {
        auto plane = testing::RandomPlane(w, h, 21);
        const auto structured = testing::StructuredPlane(w, h);
        // The random and structured planes are averaged, so the input has both noise and shapes.
        for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = 0.5f * (plane[i] + structured[i]);
        const WorkPlane e = PadPlane(plane.data(), w, h, nullptr);
        const auto want = LiteralPad(plane, w, h);
        ASSERT_EQ(want.size(), e.SampleCount());
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(e.Re()[i], want[i]) << w << "x" << h << " at " << i % std::size_t(e.Width())
                                          << "," << i / std::size_t(e.Width());
    }
}

TEST(EdgeExtension, CropRegionZeroOutside) {
    const std::vector<float> src = {1, 2, 3, 4, 5, 6};  // 3 x 2
    // This is a 5x2 window at (-1, 1) on the 3x2 source. Only x = 0..2 of source row 1 lies
    // inside, giving 0, 4, 5, 6, 0; window row 2 is past the source, so it is all zeros.
    const WorkPlane r = CropRegion(src.data(), 3, 2, -1, 1, 5, 2);
    const std::vector<float> want = {0, 4, 5, 6, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<float>(r.Re(), r.Re() + 10), want);
}

}  // namespace
}  // namespace corvex::morrow
