#include "plugins/tessel/multiscale_blur.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/parallel_for.h"
#include "plugins/tessel/instruction_set.h"
#include "plugins/tessel/separation_kernel.h"
#include "tests/tessel/literal_multiscale.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::tessel {
namespace {

using testing::RandomPlane;
using testing::RecordingSink;

std::vector<float> Kernel(std::int32_t n, float w, TTSLFilter filter, float* sum) {
    std::vector<float> k;
    *sum = BuildKernel(k, n, w, filter);
    return k;
}

// Bit for bit the literal convolution, for sizes around and below the kernel's reach, on
// one thread and on several.
TEST(BlurPlane, EqualsLiteralConvolution) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},  {1, 9},  {9, 1},    {7, 7},
                                                           {2, 31}, {65, 3}, {130, 67}, {257, 129}};
    const std::int32_t threads = ParallelThreadCount();
    for (auto [pool, set] : {std::pair{1, "sse2"}, std::pair{4, "sse2"}, std::pair{2, "avx2"},
                             std::pair{2, "avx512f"}}) {
        if (!detail::UseInstructionSet(set)) continue;
        SetParallelThreadCount(pool);
        for (auto [width, height] : sizes) {
            for (TTSLFilter filter : {TTSLFilter::TSL_GAUSSIAN, TTSLFilter::TSL_LORENTZIAN}) {
                for (auto [taps, w] : {std::pair{11, 1.0f}, std::pair{19, 5.0f}}) {
                    SCOPED_TRACE(::testing::Message()
                                 << width << "x" << height << " filter " << static_cast<int>(filter)
                                 << " taps " << taps << " threads " << pool << " " << set);
                    float sum = 0.0f;
                    const std::vector<float> k = Kernel(taps, w, filter, &sum);
                    const literal::Plane src = RandomPlane(width, height, width * 131 + height);
                    const literal::Plane expected = literal::BlurPlane(src, k, sum);
                    std::vector<float> dst(src.v.size()), temp(src.v.size());
                    EXPECT_TRUE(BlurPlane(src.v.data(), dst.data(), temp.data(), width, height, k,
                                          sum, nullptr));
                    EXPECT_EQ(dst, expected.v);
                }
            }
        }
    }
    SetParallelThreadCount(threads);
    detail::UseInstructionSet(nullptr);
}

TEST(BlurPlane, InPlaceGivesTheSameResult) {
    float sum = 0.0f;
    const std::vector<float> k = Kernel(15, 3.0f, TTSLFilter::TSL_CAUCHY, &sum);
    literal::Plane plane = RandomPlane(41, 23, 5);
    const literal::Plane expected = literal::BlurPlane(plane, k, sum);
    std::vector<float> temp(plane.v.size());
    EXPECT_TRUE(BlurPlane(plane.v.data(), plane.v.data(), temp.data(), 41, 23, k, sum, nullptr));
    EXPECT_EQ(plane.v, expected.v);
}

// In a plane one pixel wide every tap of the row pass reads the same sample, so the pass
// gives it back up to float rounding; likewise the column pass of a plane one pixel high.
TEST(BlurPlane, SinglePixelLinesKeepTheirValues) {
    float sum = 0.0f;
    const std::vector<float> k = Kernel(19, 5.0f, TTSLFilter::TSL_EXPONENTIAL, &sum);
    // One pixel wide: the row pass (into `temp`) gives the column back.
    const literal::Plane column = RandomPlane(1, 40, 9);
    std::vector<float> out(40), temp(40);
    ASSERT_TRUE(BlurPlane(column.v.data(), out.data(), temp.data(), 1, 40, k, sum, nullptr));
    for (std::size_t i = 0; i < temp.size(); ++i) EXPECT_NEAR(temp[i], column.v[i], 1e-6f);
    // One pixel high: the column pass gives the row pass's result back.
    const literal::Plane row = RandomPlane(40, 1, 10);
    ASSERT_TRUE(BlurPlane(row.v.data(), out.data(), temp.data(), 40, 1, k, sum, nullptr));
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], temp[i], 1e-6f);
    // One pixel: both.
    const float pixel = 0.625f;
    ASSERT_TRUE(BlurPlane(&pixel, out.data(), temp.data(), 1, 1, k, sum, nullptr));
    EXPECT_NEAR(out[0], pixel, 1e-6f);
}

TEST(BlurPlane, StopsWhenAskedAndSaysSo) {
    float sum = 0.0f;
    const std::vector<float> k = Kernel(11, 1.0f, TTSLFilter::TSL_GAUSSIAN, &sum);
    const literal::Plane src = RandomPlane(50, 60, 3);
    std::vector<float> dst(src.v.size()), temp(src.v.size());
    for (std::int64_t questions : {0, 5, 59, 60, 100}) {
        RecordingSink stop(questions);
        EXPECT_FALSE(BlurPlane(src.v.data(), dst.data(), temp.data(), 50, 60, k, sum, &stop));
    }
    RecordingSink never;
    EXPECT_TRUE(BlurPlane(src.v.data(), dst.data(), temp.data(), 50, 60, k, sum, &never));
}

}  // namespace
}  // namespace corvex::tessel
