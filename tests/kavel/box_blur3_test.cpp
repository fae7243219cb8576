#include "plugins/kavel/box_blur3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/parallel_for.h"
#include "plugins/kavel/blur_data_container.h"
#include "tests/kavel/kavel_test_support.h"

namespace corvex::kavel {
namespace {

std::vector<float> Fused(const TBlurDataContainer& src) {
    std::vector<float> out(src.SampleCount(), -1.0f);
    EXPECT_TRUE(BoxBlur3(src.ImageDataPtr(), out.data(), src.Width(), src.Height(), nullptr));
    return out;
}

// The fused band blur agrees with the running-sum BoxBlur(1) to the sums' float rounding, on
// thin planes, across tile borders (1024 columns) and across bands.
TEST(BoxBlur3, EqualsRunningSumBoxBlur) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 7}, {37, 70}, {1025, 3}, {2100, 5}, {300, 301}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        TBlurDataContainer plane(width, height);
        testing::Randomize(plane, width + 7 * height);
        const std::vector<float> fused = Fused(plane);
        plane.BoxBlur(1);
        double worst = 0.0;
        for (std::size_t i = 0; i < plane.SampleCount(); ++i) {
            worst = std::max(worst, std::fabs(double{fused[i]} - plane.ImageDataPtr()[i]));
        }
        EXPECT_LE(worst, 2e-6);
    }
}

// Every sample is computed on its own, so the result does not depend on the bands.
TEST(BoxBlur3, SameBitsOnOneThreadAndMany) {
    TBlurDataContainer plane(301, 257);
    testing::Randomize(plane, 3);
    const int threads = ParallelThreadCount();
    SetParallelThreadCount(1);
    const std::vector<float> one = Fused(plane);
    SetParallelThreadCount(std::max(threads, 4));
    const std::vector<float> many = Fused(plane);
    SetParallelThreadCount(threads);
    EXPECT_EQ(one, many);
}

TEST(BoxBlur3, StopsWhenAsked) {
    TBlurDataContainer plane(64, 64);
    testing::Randomize(plane, 9);
    std::vector<float> out(plane.SampleCount());
    testing::RecordingSink stop(0);
    EXPECT_FALSE(BoxBlur3(plane.ImageDataPtr(), out.data(), 64, 64, &stop));
}

}  // namespace
}  // namespace corvex::kavel
