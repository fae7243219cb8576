#include "plugins/kavel/box_blur3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/parallel_for.h"
#include "plugins/kavel/blur_data_container.h"
#include "tests/kavel/kavel_test_support.h"

namespace corvex::kavel {
namespace {

std::vector<float> Blurred(const TBlurDataContainer& src) {
    std::vector<float> out(src.SampleCount(), -1.0f);
    std::vector<float> temp(src.SampleCount(), -1.0f);
    EXPECT_TRUE(
        BoxBlur3(src.ImageDataPtr(), out.data(), temp.data(), src.Width(), src.Height(), nullptr));
    return out;
}

// The fast blur gives the bits of the running-sum BoxBlur(1): on thin planes, across blocks of
// 16 rows and strips of 256 columns, on long rows and columns where the sums' rounding adds
// up, and in place.
TEST(BoxBlur3, EqualsRunningSumBoxBlur) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 7}, {37, 70}, {257, 17}, {2100, 5}, {5, 2100}, {300, 301}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        TBlurDataContainer plane(width, height);
        testing::Randomize(plane, width + 7 * height);
        const std::vector<float> fast = Blurred(plane);
        std::vector<float> in_place(plane.ImageDataPtr(), plane.ImageDataPtr() + plane.SampleCount());
        std::vector<float> temp(plane.SampleCount());
        ASSERT_TRUE(BoxBlur3(in_place.data(), in_place.data(), temp.data(), width, height, nullptr));
        plane.BoxBlur(1);
        const std::vector<float> running(plane.ImageDataPtr(),
                                         plane.ImageDataPtr() + plane.SampleCount());
        EXPECT_EQ(fast, running);
        EXPECT_EQ(in_place, running);
    }
}

// Along one long row the running sum, kept as a float after every addition and subtraction,
// drifts away from the mean of each three samples taken afresh; the blur keeps that drift.
// Expected values: the row's running sums in double, stored as float after each step, then
// the column pass of a one-row plane (the sample three times over).
TEST(BoxBlur3, RunningSumsCarryTheirRounding) {
    const std::int32_t width = 3000;
    TBlurDataContainer plane(width, 1);
    testing::Randomize(plane, 11);
    const float* in = plane.ImageDataPtr();
    auto at = [&](std::int32_t x) { return double{in[std::clamp(x, 0, width - 1)]}; };
    float sum = 0.0f;
    for (std::int32_t x = -1; x <= 1; ++x) sum = static_cast<float>(sum + at(x));
    std::vector<float> expected(width);
    std::int32_t drifted = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        const auto row_mean = static_cast<float>(sum / 3.0);
        float column = 0.0f;
        for (int i = 0; i < 3; ++i) column = static_cast<float>(column + double{row_mean});
        expected[x] = static_cast<float>(column / 3.0);
        const float fresh = ((static_cast<float>(at(x - 1)) + in[x]) + static_cast<float>(at(x + 1))) / 3.0f;
        if (fresh != row_mean) ++drifted;
        sum = static_cast<float>(sum + at(x + 2 < width ? x + 2 : width - 1));
        sum = static_cast<float>(sum - at(x - 1 > 0 ? x - 1 : 0));
    }
    EXPECT_GT(drifted, 100);
    EXPECT_EQ(Blurred(plane), expected);
}

// Every sample is the same whatever the number of threads.
TEST(BoxBlur3, SameBitsOnOneThreadAndMany) {
    TBlurDataContainer plane(601, 257);
    testing::Randomize(plane, 3);
    const int threads = ParallelThreadCount();
    SetParallelThreadCount(1);
    const std::vector<float> one = Blurred(plane);
    SetParallelThreadCount(std::max(threads, 4));
    const std::vector<float> many = Blurred(plane);
    SetParallelThreadCount(threads);
    EXPECT_EQ(one, many);
}

TEST(BoxBlur3, StopsWhenAsked) {
    TBlurDataContainer plane(64, 64);
    testing::Randomize(plane, 9);
    std::vector<float> out(plane.SampleCount()), temp(plane.SampleCount());
    testing::RecordingSink stop(0);
    EXPECT_FALSE(BoxBlur3(plane.ImageDataPtr(), out.data(), temp.data(), 64, 64, &stop));
}

}  // namespace
}  // namespace corvex::kavel
