#include "plugins/Multiscale/contrast_curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvex::multiscale_contrast {
namespace {

// All three sliders of a band at v: the weights are v / 2, v / 3, v / 4.
float StrengthAt(float t, float v) { return BandStrength(t, v / 2.0f, v / 3.0f, v / 4.0f); }

TEST(BandStrength, KnownValues) {
    const struct {
        float t, v, expected;
    } cases[] = {
        {0.5f, 1.0f, 0.3568f},    {0.5f, 50.0f, 16.3073f}, {0.75f, 50.0f, 11.4067f},
        {0.5f, 100.0f, 32.5833f}, {0.0f, 1.0f, 0.0f},      {0.0f, 100.0f, 0.0f},
        {1.0f, 1.0f, 1.0f},       {1.0f, 37.0f, 1.0f},     {1.0f, 100.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(StrengthAt(c.t, c.v), c.expected, 5e-5f) << "t " << c.t << " v " << c.v;
    }
    // Black and white are exact whatever the weights.
    EXPECT_EQ(BandStrength(0.0f, 7.0f, 3.0f, 11.0f), 0.0f);
    EXPECT_EQ(BandStrength(1.0f, 7.0f, 3.0f, 11.0f), 1.0f);
}

// The terms are float products formed left to right and added in order.
TEST(BandStrength, FloatOrderOfTerms) {
    for (float t : {0.1f, 0.33f, 0.61f, 0.97f}) {
        const float a = 1.0f - t, ws = 12.5f, wm = 8.3333f, wh = 6.25f;
        const float expected = a * 5.0f * a * a * a * t * ws + a * 10.0f * a * a * t * t * wm +
                               a * 10.0f * a * t * t * t * wm + a * 5.0f * t * t * t * t * wh +
                               t * t * t * t * t;
        EXPECT_EQ(BandStrength(t, ws, wm, wh), expected) << t;
    }
}

TEST(ContrastCurve, FixedPointsAndSlopes) {
    for (float k : {0.01f, 1.0f, 10.0f, 20.0f, 50.0f}) {
        EXPECT_EQ(ContrastCurve(0.0f, k), 0.0f) << k;
        EXPECT_NEAR(ContrastCurve(0.5f, k), 0.5f, 1e-6f) << k;
        EXPECT_NEAR(ContrastCurve(-0.5f, k), -0.5f, 1e-6f) << k;
    }
    const struct { float k, slope; } slopes[] = {{1.0f, 1.02f}, {10.0f, 2.53f}, {20.0f, 4.98f}};
    for (const auto& s : slopes) {
        const float x = 1e-4f;
        EXPECT_NEAR(ContrastCurve(x, s.k) / x, s.slope, 0.025f) << s.k;
    }
}

// A strength so small that the sigmoid's half-way value rounds to 0.5 gives the curve's
// limit instead of 0 / 0.
TEST(ContrastCurve, TinyStrengthGivesNoNaN) {
    for (float k : {1e-20f, 1e-30f, 1e-45f}) {
        for (float x : {0.0f, 0.01f, -0.3f}) {
            const float y = ContrastCurve(x, k);
            EXPECT_FALSE(std::isnan(y)) << k << " " << x;
            EXPECT_NEAR(y, x, 1e-6f) << k << " " << x;
        }
    }
}

}  // namespace
}  // namespace corvex::multiscale_contrast
