/*
 * Tests the engine's separable BlurPlane against the literal reference. The main test demands
 * bit-for-bit equality over many plane sizes, filters, kernels, thread counts and SIMD levels.
 * Other tests check that in-place use gives the same result and that planes one pixel wide or high
 * match a double-precision line blur. A last test checks that a RecordingSink passed in can stop
 * the blur, which then returns false. The global thread count and SIMD level are changed inside
 * the main test and restored at its end.
 */
#include "plugins/tessel/multiscale_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/cpu_dispatch.h"
#include "platform/parallel_for.h"
#include "plugins/tessel/separation_kernel.h"
#include "tests/tessel/literal_multiscale.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::tessel {
namespace {

using testing::RandomPlane;
using testing::RecordingSink;

// Returns the taps and stores their sum through the pointer, for the engine and the reference to
// share.
std::vector<float> Kernel(std::int32_t n, float w, TTSLFilter filter, float* sum) {
    std::vector<float> k;
    *sum = BuildKernel(k, n, w, filter);
    return k;
}

// Bit for bit the literal convolution, for sizes around and below the kernel's reach, on
// one thread and on several.
TEST(BlurPlane, EqualsLiteralConvolution) {
    // Several sizes are smaller than the 19-tap kernel's reach of 9 on each side, so clamped edges
    // dominate there.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},  {1, 9},  {9, 1},    {7, 7},
                                                           {2, 31}, {65, 3}, {130, 67}, {257, 129}};
    // The current count is saved and restored after the loops, so later tests run with it.
    const std::int32_t threads = ParallelThreadCount();
    for (auto [pool, set] : {std::pair{1, "sse2"}, std::pair{4, "sse2"}, std::pair{2, "avx2"},
                             std::pair{2, "avx512f"}}) {
        // Levels for which UseSimdLevel returns false are skipped.
        if (!UseSimdLevel(set)) continue;
        SetParallelThreadCount(pool);
        for (auto [width, height] : sizes) {
            for (TTSLFilter filter : {TTSLFilter::TSL_GAUSSIAN, TTSLFilter::TSL_LORENTZIAN}) {
                for (auto [taps, w] : {std::pair{11, 1.0f}, std::pair{19, 5.0f}}) {
                    SCOPED_TRACE(::testing::Message()
                                 << width << "x" << height << " filter " << static_cast<int>(filter)
                                 << " taps " << taps << " threads " << pool << " " << set);
                    float sum = 0.0f;
                    const std::vector<float> k = Kernel(taps, w, filter, &sum);
                    // The seed depends on the size, so each size gets different data.
                    const literal::Plane src = RandomPlane(width, height, width * 131 + height);
                    const literal::Plane expected = literal::BlurPlane(src, k, sum);
                    std::vector<float> dst(src.v.size()), temp(src.v.size());
                    EXPECT_TRUE(BlurPlane(src.v.data(), dst.data(), temp.data(), width, height, k,
                                          sum, nullptr));
                    // Comparing the vectors demands equal floats at every position, not just
                    // closeness.
                    EXPECT_EQ(dst, expected.v);
                }
            }
        }
    }
    SetParallelThreadCount(threads);
    // Passing nullptr resets the SIMD choice made in the loop.
    UseSimdLevel(nullptr);
}

TEST(BlurPlane, InPlaceGivesTheSameResult) {
    float sum = 0.0f;
    const std::vector<float> k = Kernel(15, 3.0f, TTSLFilter::TSL_CAUCHY, &sum);
    literal::Plane plane = RandomPlane(41, 23, 5);
    const literal::Plane expected = literal::BlurPlane(plane, k, sum);
    std::vector<float> temp(plane.v.size());
    // Source and destination are the same buffer here.
    EXPECT_TRUE(BlurPlane(plane.v.data(), plane.v.data(), temp.data(), 41, 23, k, sum, nullptr));
    EXPECT_EQ(plane.v, expected.v);
}

// One line blurred alone, edges repeated, in double.
std::vector<float> BlurLine(const std::vector<float>& line, const std::vector<float>& k, float sum) {
    const auto n = static_cast<std::int32_t>(line.size());
    const auto c = static_cast<std::int32_t>(k.size()) / 2;
    std::vector<float> out(line.size());
    for (std::int32_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (std::int32_t j = 0; j < static_cast<std::int32_t>(k.size()); ++j) {
            // i + j - c runs from i - c to i + c, and the clamp repeats the end samples.
            s += double{k[j]} * line[std::clamp(i + j - c, 0, n - 1)];
        }
        out[i] = static_cast<float>(s / sum);
    }
    return out;
}

// In a plane one pixel wide every tap of the row pass reads the same sample, so the pass
// gives it back up to float rounding and the result is the column blurred alone; likewise
// a plane one pixel high is its row blurred alone.
TEST(BlurPlane, SinglePixelLinesAreBlurredAsLines) {
    float sum = 0.0f;
    const std::vector<float> k = Kernel(19, 5.0f, TTSLFilter::TSL_EXPONENTIAL, &sum);
    std::vector<float> out(40), temp(40);
    for (auto [width, height] : {std::pair{1, 40}, std::pair{40, 1}}) {
        const literal::Plane line = RandomPlane(width, height, 9 + width);
        ASSERT_TRUE(
            BlurPlane(line.v.data(), out.data(), temp.data(), width, height, k, sum, nullptr));
        const std::vector<float> expected = BlurLine(line.v, k, sum);
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i], expected[i], 1e-6f) << width << "x" << height << " at " << i;
        }
    }
    // One pixel: both passes give it back.
    const float pixel = 0.625f;
    // out keeps its earlier size, and only its first element is checked.
    ASSERT_TRUE(BlurPlane(&pixel, out.data(), temp.data(), 1, 1, k, sum, nullptr));
    EXPECT_NEAR(out[0], pixel, 1e-6f);
}

TEST(BlurPlane, StopsWhenAskedAndSaysSo) {
    float sum = 0.0f;
    const std::vector<float> k = Kernel(11, 1.0f, TTSLFilter::TSL_GAUSSIAN, &sum);
    const literal::Plane src = RandomPlane(50, 60, 3);
    std::vector<float> dst(src.v.size()), temp(src.v.size());
    // For every number passed to RecordingSink, from 0 up to 100, the blur must return false; the
    // default sink below lets it finish and return true.
    for (std::int64_t questions : {0, 5, 59, 60, 100}) {
        RecordingSink stop(questions);
        EXPECT_FALSE(BlurPlane(src.v.data(), dst.data(), temp.data(), 50, 60, k, sum, &stop));
    }
    RecordingSink never;
    EXPECT_TRUE(BlurPlane(src.v.data(), dst.data(), temp.data(), 50, 60, k, sum, &never));
}

}  // namespace
}  // namespace corvex::tessel
