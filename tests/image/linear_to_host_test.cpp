/*
 * Tests the LinearToHost encoders of the two RGB layouts against Literal, which applies a 1/2.2
 * power to non-negative input, scales, clamps to [0, scale] and rounds. Inputs are the 17 floats
 * around each threshold where the output steps to the next sample, 200000 random values, and
 * special values such as zeros, denormals and infinities. NaN must encode to 0.
 */
#include "image/linear_to_host.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "platform/portable_elementary.h"

namespace corvex::image::detail {
namespace {

// The formula written out once more, independently of the library.
std::uint16_t Literal(float c, float s) {
    // Negative input and NaN skip the power; negative input then clamps to 0.
    if (c >= 0.0f) c = static_cast<float>(PortablePow(double{c}, 0.45454545454545453));
    float f = static_cast<float>(double{c} * s);
    if (f > s) f = s;
    if (f < 0.0f) f = 0.0f;
    // nearbyint uses the current rounding mode, by default to nearest with halves to even.
    return static_cast<std::uint16_t>(std::nearbyint(f));
}

TEST(LinearToHost, AgreesWithTheFormulaAroundEveryThresholdAndElsewhere) {
    for (const HostLayout layout : {HostLayout::kRgb24, HostLayout::kRgb48}) {
        const LinearToHost& encode = LinearToHost::For(layout);
        const auto s = static_cast<float>(HostScale(layout));
        const auto& t = encode.Thresholds();
        // The largest encoded sample must equal the layout's scale.
        ASSERT_EQ(encode.MaxSample(), s);
        for (std::size_t k = 1; k <= encode.MaxSample(); ++k) {
            ASSERT_LT(t[k - 1], t[k]);
            // For positive floats, consecutive bit patterns are consecutive floats, so this walks
            // the 8 floats on each side of threshold k and the threshold itself.
            for (std::uint32_t bits = t[k] - 8; bits <= t[k] + 8; ++bits) {
                const float c = std::bit_cast<float>(bits);
                ASSERT_EQ(encode(c), Literal(c, s)) << "k " << k << " c " << c;
            }
        }
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> wide(-0.5f, 1.5f), small(0.0f, 1e-4f);
        for (int n = 0; n < 200000; ++n) {
            // Every fourth value is drawn from [0, 1e-4), where the power curve is steepest.
            const float c = (n % 4 == 0) ? small(rng) : wide(rng);
            ASSERT_EQ(encode(c), Literal(c, s)) << c;
        }
        const float special[] = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 std::nextafter(1.0f, 0.0f),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 1e30f};
        for (const float c : special) EXPECT_EQ(encode(c), Literal(c, s)) << c;
        // NaN is checked against 0 directly, since in Literal it passes both clamps unchanged.
        EXPECT_EQ(encode(std::numeric_limits<float>::quiet_NaN()), 0);
    }
}

}  // namespace
}  // namespace corvex::image::detail
