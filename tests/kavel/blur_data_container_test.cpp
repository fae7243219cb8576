/*
 * Tests TBlurDataContainer's BoxBlur against NeighbourhoodMean, a direct double sum over the
 * window with coordinates clamped to the plane. Sizes run from a single pixel to planes smaller
 * than an 11-wide window. A constant plane must stay within 4e-7 of its value, and GaussianBlur
 * and a negative radius must return 0 and leave every sample as it was.
 */
#include "plugins/kavel/blur_data_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/kavel/kavel_test_support.h"

namespace corvex::kavel {
namespace {

// The mean of the (2r + 1)^2 neighbourhood with edge pixels repeated, summed in double.
float NeighbourhoodMean(const TBlurDataContainer& plane, std::int32_t x, std::int32_t y,
                        std::int32_t r) {
    // The double sum keeps the reference's own rounding well under the 2e-6 tolerance.
    double sum = 0.0;
    for (std::int32_t j = -r; j <= r; ++j) {
        for (std::int32_t i = -r; i <= r; ++i) {
            // Clamping repeats edge pixels: at x 0 with r 2, offsets -2 and -1 both read column 0.
            sum += plane.GetPixel(std::clamp(x + i, 0, plane.Width() - 1),
                                  std::clamp(y + j, 0, plane.Height() - 1));
        }
    }
    // The divisor always counts the whole window, e.g. 121 for r 5, even on a 1 by 1 plane where
    // all 121 reads hit one pixel.
    return static_cast<float>(sum / ((2 * r + 1) * (2 * r + 1)));
}

// The running sums give the neighbourhood mean, edges repeated, for every radius and for
// planes narrower or lower than the window.
TEST(TBlurDataContainer, BoxBlurIsTheNeighbourhoodMean) {
    // Thin and single-pixel planes are narrower or lower than every window with radius above 0.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1},
                                                           {2, 3}, {7, 7}, {33, 19}};
    for (auto [width, height] : sizes) {
        for (std::int32_t radius : {0, 1, 2, 5}) {
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " r " << radius);
            TBlurDataContainer plane(width, height);
            // The seed differs per size.
            testing::Randomize(plane, width * 31 + height);
            TBlurDataContainer original(width, height);
            original.FastCopyTo(plane);
            EXPECT_EQ(plane.BoxBlur(radius), 0);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    ASSERT_NEAR(plane.GetPixel(x, y), NeighbourhoodMean(original, x, y, radius),
                                2e-6f)
                        << x << "," << y;
                }
            }
        }
    }
}

// A constant plane stays constant up to the float rounding of the running sums.
TEST(TBlurDataContainer, ConstantPlaneStaysConstant) {
    // The last value is slightly above 1.
    for (float value : {0.0f, 0.5f, 1.0f, 0.3f, 32768.0f / 32767.0f}) {
        TBlurDataContainer plane(57, 23);
        // Writes the raw buffer directly, SampleCount floats in all.
        std::fill_n(plane.ImageDataPtr(), plane.SampleCount(), value);
        plane.BoxBlur(1);
        for (std::size_t i = 0; i < plane.SampleCount(); ++i) {
            ASSERT_NEAR(plane.ImageDataPtr()[i], value, 4e-7f) << value << " at " << i;
        }
    }
}

TEST(TBlurDataContainer, GaussianBlurAndBadRadiusLeaveThePlane) {
    TBlurDataContainer plane(9, 4);
    testing::Randomize(plane, 5);
    const std::vector<float> before(plane.ImageDataPtr(),
                                    plane.ImageDataPtr() + plane.SampleCount());
    // Both calls return 0, and the comparison below shows neither changed a sample.
    EXPECT_EQ(plane.GaussianBlur(), 0);
    EXPECT_EQ(plane.BoxBlur(-1), 0);
    EXPECT_EQ(std::vector<float>(plane.ImageDataPtr(), plane.ImageDataPtr() + plane.SampleCount()),
              before);
}

}  // namespace
}  // namespace corvex::kavel
