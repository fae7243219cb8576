#include "math/blur_separable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "math/convolve_pass.h"
#include "platform/cpu_dispatch.h"
#include "platform/parallel_for.h"
#include "tests/math/literal_convolution.h"

namespace corvex::math {
namespace {

std::vector<float> RandomValues(std::size_t count, unsigned seed, float low, float high) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(low, high);
    std::vector<float> v(count);
    for (float& f : v) f = value(rng);
    return v;
}

// Weights falling off from the centre, with a little noise so no two taps are alike.
std::vector<float> Taps(std::int32_t n, unsigned seed) {
    std::vector<float> taps = RandomValues(static_cast<std::size_t>(n), seed, 0.0f, 0.1f);
    for (std::int32_t j = 0; j < n; ++j) {
        const float d = static_cast<float>(j - n / 2);
        taps[j] += std::exp(-d * d / (2.0f * n));
    }
    return taps;
}

float InverseSum(const std::vector<float>& taps) {
    float sum = 0.0f;
    for (float t : taps) sum = sum + t;
    return 1.0f / sum;
}

std::vector<float> Fast(const std::vector<float>& src, std::int32_t width, std::int32_t height,
                        const std::vector<float>& taps, float inv) {
    std::vector<float> out(src.size());
    SeparableBlur(detail::MakeConvolveTaps(taps, inv), width)
        .Apply(src.data(), out.data(), width, height);
    return out;
}

// Bit for bit the literal convolution for every tap count the engines use and every width
// from 1 to 70 (all vector block and remainder shapes, and rows shorter than the kernel), on
// every instruction set the processor has and on one thread and several.
TEST(SeparableConvolution, EqualsTheLiteralForEveryTapCountAndWidth) {
    const int threads = ParallelThreadCount();
    for (SimdLevel level : kSimdLevels) {
        if (!UseSimdLevel(level)) continue;
        for (int pool : {1, 3}) {
            SetParallelThreadCount(pool);
            for (std::int32_t n = 11; n <= detail::kMaxConvolveTaps; n += 2) {
                const std::vector<float> taps = Taps(n, static_cast<unsigned>(n));
                const float inv = InverseSum(taps);
                for (std::int32_t width = 1; width <= 70; ++width) {
                    const std::int32_t height = 1 + (width * 7 + n) % 40;
                    const std::vector<float> src = RandomValues(
                        static_cast<std::size_t>(width) * height, width * 100 + n, -1.0f, 2.0f);
                    ASSERT_EQ(Fast(src, width, height, taps, inv),
                              literal::Convolve(src, width, height, taps, inv))
                        << SimdLevelName(level) << " threads " << pool << " taps " << n << " "
                        << width << "x" << height;
                }
            }
        }
    }
    SetParallelThreadCount(threads);
    UseBestSimdLevel();
}

TEST(SeparableConvolution, TakesOnlyAnOddTapCountUpToTheMaximum) {
    for (std::size_t n : {0, 2, 24, 33, 40}) {
        const std::vector<float> taps(n, 1.0f);
        EXPECT_THROW(detail::MakeConvolveTaps(taps, 1.0f), std::invalid_argument) << n;
    }
    for (std::size_t n : {1, 3, 25, 31}) {
        const std::vector<float> taps(n, 1.0f);
        EXPECT_EQ(detail::MakeConvolveTaps(taps, 0.5f).count, static_cast<std::int32_t>(n));
    }
}

// A stop answered at any point ends the passes with false; never answered, all rows arrive.
TEST(SeparableConvolution, StopEndsThePassesEarly) {
    const std::vector<float> taps = Taps(31, 5);
    const std::vector<float> src = RandomValues(90 * 200, 9, 0.0f, 1.0f);
    const SeparableBlur blur(detail::MakeConvolveTaps(taps, InverseSum(taps)), 90);
    for (int after : {0, 1, 57, 250}) {
        std::atomic<int> questions{0}, rows{0};
        const bool done = blur.Apply(
            src.data(), 90, 200, [&](std::int32_t, const float*) { ++rows; },
            [&] { return questions++ >= after; });
        EXPECT_FALSE(done) << after;
        EXPECT_LT(rows.load(), 200) << after;
    }
    std::atomic<int> rows{0};
    EXPECT_TRUE(blur.Apply(
        src.data(), 90, 200, [&](std::int32_t, const float*) { ++rows; }, [] { return false; }));
    EXPECT_EQ(rows.load(), 200);
}

}  // namespace
}  // namespace corvex::math
