// Border extension: sizes, the untouched image area, constant planes and the seamless wrap.
#include "plugins/morrow/edge_extension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_planes.h"

namespace corvex::morrow {
namespace {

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
        EXPECT_EQ(g.ox, c.px / 2);
        EXPECT_EQ(g.oy, c.py / 2);
        const auto plane = testing::RandomPlane(c.w, c.h, 1);
        PadGeometry out;
        const WorkPlane e = PadPlane(plane.data(), c.w, c.h, &out);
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
    const std::int32_t w = 60, h = 45;
    std::vector<float> ramp(std::size_t(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) ramp[std::size_t(y) * w + x] = (x + y) / 104.0f;
    const WorkPlane e = PadPlane(ramp.data(), w, h, nullptr);
    double worst = 0.0;
    for (std::int32_t y = 0; y < e.Height(); ++y)
        for (std::int32_t x = 0; x < e.Width(); ++x) {
            const float v = e.At(x, y);
            worst = std::max(worst, double(std::fabs(v - e.At((x + 1) % e.Width(), y))));
            worst = std::max(worst, double(std::fabs(v - e.At(x, (y + 1) % e.Height()))));
        }
    EXPECT_LT(worst, 0.1);  // the image's own edges differ by about 0.57
}

TEST(EdgeExtension, CropRegionZeroOutside) {
    const std::vector<float> src = {1, 2, 3, 4, 5, 6};  // 3 x 2
    const WorkPlane r = CropRegion(src.data(), 3, 2, -1, 1, 5, 2);
    const std::vector<float> want = {0, 4, 5, 6, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<float>(r.Re(), r.Re() + 10), want);
}

}  // namespace
}  // namespace corvex::morrow
