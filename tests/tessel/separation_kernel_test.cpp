#include "plugins/tessel/separation_kernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvex::tessel {
namespace {

// Taps of a 5-tap kernel of width 2 at offsets 0, 1 and 2, worked out by hand. The second
// and third columns tell the shapes from their textbook namesakes: exp(-|d| / w) would give
// 0.6065 at offset 1, and 1 / (1 + (d / w)^2) would give 0.5 at offset 2.
TEST(BuildKernel, TapsOfEachShape) {
    struct Case {
        TTSLFilter filter;
        float offset1;
        float offset2;
    };
    const Case cases[] = {
        {TTSLFilter::TSL_GAUSSIAN, 0.88249690f, 0.60653066f},     // exp(-1/8), exp(-4/8)
        {TTSLFilter::TSL_EXPONENTIAL, 0.77880078f, 0.60653066f},  // exp(-1/4), exp(-2/4)
        {TTSLFilter::TSL_LORENTZIAN, 0.8f, 0.2f},                 // 1/(1+(1/2)^2), 1/(1+2^2)
        {TTSLFilter::TSL_CAUCHY, 0.8f, 0.5f},                     // 2*(2/5), 2*(2/8)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        std::vector<float> k = {7.0f};
        const float sum = BuildKernel(k, 5, 2.0f, c.filter);
        ASSERT_EQ(k.size(), 5u);
        EXPECT_EQ(k[2], 1.0f);
        EXPECT_FLOAT_EQ(k[1], c.offset1);
        EXPECT_FLOAT_EQ(k[3], c.offset1);
        EXPECT_FLOAT_EQ(k[0], c.offset2);
        EXPECT_FLOAT_EQ(k[4], c.offset2);
        float expected = 0.0f;
        for (float tap : k) expected = expected + tap;
        EXPECT_EQ(sum, expected);
    }
}

// The sums of the first and the last layer's kernels, as the engines have always had them.
TEST(BuildKernel, SumsOfFirstAndLastLayer) {
    struct Case {
        TTSLFilter filter;
        float layer1;  // 11 taps, width 1
        float layer5;  // 19 taps, width 5
    };
    const Case cases[] = {
        {TTSLFilter::TSL_GAUSSIAN, 2.506628f, 11.818529f},
        {TTSLFilter::TSL_EXPONENTIAL, 2.156111f, 15.815876f},
        {TTSLFilter::TSL_LORENTZIAN, 2.153014f, 4.947331f},
        {TTSLFilter::TSL_CAUCHY, 2.794570f, 10.866159f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        std::vector<float> k;
        EXPECT_NEAR(BuildKernel(k, 11, 1.0f, c.filter), c.layer1, 2e-6);
        EXPECT_NEAR(BuildKernel(k, 19, 5.0f, c.filter), c.layer5, 2e-6);
        EXPECT_EQ(k[9], 1.0f);
    }
}

}  // namespace
}  // namespace corvex::tessel
