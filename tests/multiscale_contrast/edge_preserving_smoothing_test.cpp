#include "plugins/Multiscale/edge_preserving_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/cpu_dispatch.h"
#include "tests/multiscale_contrast/literal_multiscale_contrast.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::multiscale_contrast {
namespace {

using tessel::literal::Plane;
using tessel::testing::RecordingSink;

TEST(InitialLambda, ScheduleGrowsFourfold) {
    float lambda = InitialLambda(1.5f, 3);
    const float expected[] = {0.5714286f, 2.2857144f, 9.142858f};
    for (float e : expected) {
        EXPECT_FLOAT_EQ(lambda, e);
        lambda = lambda / 0.25f;
    }
}

struct Diff {
    double max = 0.0;
    double mean = 0.0;
};
Diff Compare(const std::vector<float>& a, const std::vector<float>& b) {
    Diff d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double e = std::fabs(double{a[i]} - b[i]);
        d.max = std::max(d.max, e);
        d.mean += e / static_cast<double>(a.size());
    }
    return d;
}

Plane Structured(std::int32_t w, std::int32_t h) {
    Plane p = tessel::testing::RandomPlane(w, h, 11);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const float base = (x * 3 / (w + 1) + y * 2 / (h + 1)) % 2 ? 0.8f : 0.2f;
            p.at(x, y) = base + 0.05f * (p.at(x, y) - 0.5f);
        }
    }
    return p;
}

// The weights computed once and the systems solved in lanes give the plain rendering's
// result within float rounding, on every instruction set, for every edge scale.
TEST(EdgePreservingSmoother, MatchesLiteral) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {2, 2},   {1, 40},  {40, 1},
                                                           {7, 7}, {37, 23}, {100, 67}};
    for (const char* set : {"sse2", "avx2", "avx512f"}) {
        if (!UseSimdLevel(set)) continue;
        for (auto [w, h] : sizes) {
            for (bool structured : {false, true}) {
                const Plane g =
                    structured ? Structured(w, h) : tessel::testing::RandomPlane(w, h, w + 3 * h);
                EdgePreservingSmoother smoother;
                smoother.SetGuide(g.v.data(), w, h);
                for (float sigma : {0.05f, 0.15f, 0.3f}) {
                    const Plane expected = literal::SmoothEdgePreserving(g, sigma, 1.5f, 3, 0.25f);
                    std::vector<float> out(g.v.size(), -1.0f);
                    RecordingSink sink;
                    ASSERT_TRUE(smoother.Smooth(sigma, 1.5f, 3, 0.25f, out.data(), sink));
                    // Couplings up to 10^4 make the systems stiff: a float rounding of a
                    // weight moves the solution by up to a few 10^-4, no more than the
                    // plain rendering's own float elimination is off from the exact
                    // solution (see SolveTridiagonal's test); on average far less.
                    const Diff d = Compare(out, expected.v);
                    EXPECT_LE(d.max, 3e-4) << set << " " << w << "x" << h << " sigma " << sigma;
                    EXPECT_LE(d.mean, 5e-6) << set << " " << w << "x" << h << " sigma " << sigma;
                    ASSERT_EQ(sink.posts.size(), 3u);
                    for (auto [message, wparam] : sink.posts) {
                        EXPECT_EQ(message, kMsgSmoothingProgress);
                        EXPECT_EQ(wparam, 8);
                    }
                }
            }
        }
    }
    UseSimdLevel(nullptr);
}

// A flat guide couples every sample as strongly as possible (10^4); the result stays the
// guide up to the float elimination's loss through such couplings.
TEST(EdgePreservingSmoother, FlatGuideStaysFlat) {
    Plane g(31, 17);
    g.v.assign(g.v.size(), 0.375f);
    EdgePreservingSmoother smoother;
    smoother.SetGuide(g.v.data(), g.width, g.height);
    std::vector<float> out(g.v.size());
    NullJobSink sink;
    ASSERT_TRUE(smoother.Smooth(0.05f, 1.5f, 3, 0.25f, out.data(), sink));
    for (float v : out) ASSERT_NEAR(v, 0.375f, 1e-3f);
}

TEST(EdgePreservingSmoother, StopsWhenAsked) {
    const Plane g = tessel::testing::RandomPlane(64, 64, 2);
    EdgePreservingSmoother smoother;
    smoother.SetGuide(g.v.data(), g.width, g.height);
    std::vector<float> out(g.v.size());
    for (std::int64_t after : {0, 1, 3, 6}) {
        RecordingSink sink(after);
        EXPECT_FALSE(smoother.Smooth(0.15f, 1.5f, 3, 0.25f, out.data(), sink)) << after;
        EXPECT_LE(sink.posts.size(), 2u) << after;
    }
}

}  // namespace
}  // namespace corvex::multiscale_contrast
