#include "image/antialias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvex::image {
namespace {

float Sum(const TDataContainer& c) {
    float sum = 0.0f;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) sum += c.GetPixel(x, y);
    }
    return sum;
}

TEST(DrawAntialiasedLine, HorizontalLineCoversItsSpanWithHalfEndpoints) {
    TDataContainer c(10, 6, false);
    DrawAntialiasedLine(c, 2.0, 2.0, 6.0, 2.0, 1.0f);
    for (int x = 0; x < 10; ++x) {
        const float expected = (x >= 3 && x <= 5) ? 1.0f : (x == 2 || x == 6) ? 0.5f : 0.0f;
        EXPECT_EQ(c.GetPixel(x, 2), expected) << x;
        EXPECT_EQ(c.GetPixel(x, 3), 0.0f) << x;
    }
    // The endpoint blends towards the value: drawn twice it reaches 0.75.
    DrawAntialiasedLine(c, 2.0, 2.0, 6.0, 2.0, 1.0f);
    EXPECT_EQ(c.GetPixel(2, 2), 0.75f);
}

TEST(DrawAntialiasedLine, SteepLineIsTheTransposedShallowLine) {
    struct Line {
        double x0, y0, x1, y1;
    };
    const Line lines[] = {
        {1.3, 2.2, 7.6, 4.9}, {8.2, 1.1, 1.7, 5.4}, {2.0, 3.5, 9.0, 3.5}, {1.5, 1.5, 8.5, 7.5}};
    for (const Line& l : lines) {
        TDataContainer shallow(12, 12, false), steep(12, 12, false);
        DrawAntialiasedLine(shallow, l.x0, l.y0, l.x1, l.y1, 0.8f);
        DrawAntialiasedLine(steep, l.y0, l.x0, l.y1, l.x1, 0.8f);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                ASSERT_EQ(shallow.GetPixel(x, y), steep.GetPixel(y, x)) << x << "," << y;
            }
        }
        // Drawing from either end gives the same picture.
        TDataContainer reversed(12, 12, false);
        DrawAntialiasedLine(reversed, l.x1, l.y1, l.x0, l.y0, 0.8f);
        EXPECT_EQ(Sum(reversed), Sum(shallow));
    }
}

TEST(DrawAntialiasedLine, DegenerateAndOutsideLinesStayInsideThePlane) {
    // Coinciding endpoints draw a dot instead of dividing 0 by 0.
    TDataContainer dot(5, 5, false);
    DrawAntialiasedLine(dot, 2.0, 2.0, 2.0, 2.0, 1.0f);
    EXPECT_FALSE(std::isnan(Sum(dot)));
    EXPECT_GT(dot.GetPixel(2, 2), 0.0f);

    // Lines running over any edge are clamped onto the border samples (run under the
    // address sanitizer, this also proves nothing is written outside).
    for (const double far : {-40.0, 40.0}) {
        TDataContainer c(7, 7, false);
        DrawAntialiasedLine(c, 3.0, 3.0, far, 6.9, 1.0f);
        DrawAntialiasedLine(c, 6.9, far, 3.0, 3.0, 1.0f);
        const float sum = Sum(c);
        EXPECT_TRUE(std::isfinite(sum));
        EXPECT_GT(sum, 0.0f);
    }

    // Non-finite or absurd coordinates draw nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TDataContainer c(4, 4, false);
    DrawAntialiasedLine(c, nan, 0.0, 1.0, 1.0, 1.0f);
    DrawAntialiasedLine(c, 0.0, 0.0, std::numeric_limits<double>::infinity(), 1.0, 1.0f);
    DrawAntialiasedLine(c, 0.0, 0.0, 1e18, 1.0, 1.0f);
    EXPECT_EQ(Sum(c), 0.0f);
}

}  // namespace
}  // namespace corvex::image
