#include "plugins/Multiscale/edge_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/multiscale_contrast/literal_multiscale_contrast.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::multiscale_contrast {
namespace {

using tessel::literal::Plane;

struct Built {
    std::vector<float> edges;
    EdgeMapResult result;
};

Built Build(const Plane& y) {
    Built b;
    b.edges.assign(y.v.size(), -1.0f);
    std::vector<float> temp(y.v.size());
    b.result = BuildEdgeMap(y.v.data(), b.edges.data(), temp.data(), y.width, y.height);
    return b;
}

// Same arithmetic as the plain rendering, so the same bits, on random and structured
// planes of many sizes.
TEST(BuildEdgeMap, EqualsLiteral) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {3, 3}, {7, 7}, {40, 3}, {33, 71}, {130, 90}};
    for (auto [w, h] : sizes) {
        Plane random = tessel::testing::RandomPlane(w, h, static_cast<std::uint32_t>(w * h));
        Plane steps(w, h);
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) steps.at(x, y) = (x / 5 + y / 7) % 2 ? 0.9f : 0.1f;
        }
        for (const Plane* p : {&random, &steps}) {
            const literal::EdgeMap expected = literal::BuildEdgeMap(*p);
            const Built got = Build(*p);
            EXPECT_EQ(got.result.edge_max, expected.edge_max) << w << "x" << h;
            ASSERT_EQ(got.edges, expected.e.v) << w << "x" << h;
        }
    }
}

// A flat image has no edges: the maximum stays 0 and no value is divided by it. Images
// narrower or lower than 3 pixels have no interior pixels at all.
TEST(BuildEdgeMap, FlatAndTinyImagesGiveZero) {
    const struct {
        std::int32_t w, h;
        bool flat;
        float level;
    } cases[] = {{9, 8, true, 0.0f},  {9, 8, true, 0.5f},  {12, 5, true, 0.25f},
                 {1, 1, false, 0.0f}, {2, 2, false, 0.0f}, {2, 50, false, 0.0f},
                 {50, 1, false, 0.0f}};
    for (const auto& c : cases) {
        Plane y = tessel::testing::RandomPlane(c.w, c.h, 3);
        if (c.flat) y.v.assign(y.v.size(), c.level);
        const Built got = Build(y);
        EXPECT_EQ(got.result.edge_max, 0.0f) << c.w << "x" << c.h;
        for (float e : got.edges) ASSERT_EQ(e, 0.0f) << c.w << "x" << c.h;
    }
}

// One strong step dominates: values above a fifteenth of the maximum count fully before the
// blur, so the map stays within [0, 1] and reaches up near the step.
TEST(BuildEdgeMap, WeightsWithinZeroAndOne) {
    Plane y(60, 40);
    for (std::int32_t r = 0; r < 40; ++r) {
        for (std::int32_t x = 0; x < 60; ++x) y.at(x, r) = x < 30 ? 0.0f : 1.0f;
    }
    const Built got = Build(y);
    EXPECT_FLOAT_EQ(got.result.edge_max, 4.0f);
    for (float e : got.edges) {
        ASSERT_GE(e, 0.0f);
        ASSERT_LE(e, 1.0f);
    }
    EXPECT_GT(got.edges[20 * 60 + 30], 0.3f);
    EXPECT_EQ(got.edges[20 * 60 + 2], 0.0f);
}

}  // namespace
}  // namespace corvex::multiscale_contrast
