// The optimised engine against the literal transform kept beside the tests.
#include <gtest/gtest.h>

#include "math/fft_2d.h"
#include "tests/math/direct_dft.h"
#include "tests/math/literal_fft.h"

namespace corvex::math {
namespace {

// Each expected list multiplies back to n, and factors need not be prime: 4, 8 and 10 stay whole,
// while 4801 comes back as one factor, so it has no split under these rules.
TEST(LiteralFft, FactorListsFollowTheRadixRules) {
    struct Case {
        int n;
        std::vector<int> factors;
    };
    const Case cases[] = {{1, {1}},       {16, {4, 4}},        {10, {10}},
                          {8, {8}},       {20, {2, 10}},       {32, {4, 8}},
                          {49, {7, 7}},   {4800, {4, 3, 4, 10, 10}}, {4801, {4801}},
                          {3601, {277, 13}}};
    // The size is streamed into the failure message so a mismatch names the case.
    for (const Case& c : cases) EXPECT_EQ(testing::literal::Factorise(c.n), c.factors) << c.n;
    // Of two nearby sizes, this one must throw std::domain_error and the next must come back as a
    // single factor, so the two checks pin where rejection starts.
    EXPECT_THROW(testing::literal::Factorise(20173), std::domain_error);
    EXPECT_EQ(testing::literal::Factorise(20161), std::vector<int>{20161});
}

TEST(LiteralFft, MatchesTheDirectDft) {
    // The sizes mix powers of two, small and large primes, odd products and 360, so every factor
    // path is compared against the direct sum.
    for (int n : {2, 3, 4, 5, 7, 8, 10, 16, 20, 32, 49, 97, 360}) {
        // Each complex input takes two values: x[i] gets values[2i] as its real part and
        // values[2i+1] as its imaginary part.
        const auto values = testing::RandomPlane(2 * n, n);
        std::vector<testing::literal::C> x(n), y(n);
        std::vector<testing::CDouble> xd(n), yd(n);
        for (int i = 0; i < n; ++i) {
            x[i] = {values[2 * i], values[2 * i + 1]};
            xd[i] = {x[i].Re, x[i].Im};
        }
        testing::literal::Forward(x.data(), y.data(), n);
        for (int i = 0; i < n; ++i) yd[i] = {y[i].Re, y[i].Im};
        // The error is an RMS relative to the direct result, and the allowed tolerance is chosen
        // per size n.
        EXPECT_LT(testing::RelativeRms(yd, testing::DirectDft(xd)), testing::FloatTolerance(n)) << n;
    }
}

TEST(LiteralFft, EngineAgreesOnPlanesWithinRounding) {
    for (auto [w, h] : {std::pair{20, 16}, {49, 30}, {97, 11}}) {
        const std::size_t count = std::size_t(w) * h;
        const auto plane = testing::RandomPlane(count, 77);
        // Both transforms work in place; they start from the same real plane with zeroed imaginary
        // parts.
        std::vector<float> lre = plane, lim(count), ere = plane, eim(count);
        testing::literal::Forward2D(lre.data(), lim.data(), w, h);
        ForwardFFT2D(ere.data(), eim.data(), w, h);
        double worst = 0, scale = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Only the worst absolute gap is kept, across real and imaginary parts.
            worst = std::max({worst, std::abs(double(lre[i]) - ere[i]),
                              std::abs(double(lim[i]) - eim[i])});
            scale = std::max({scale, std::abs(double(lre[i])), std::abs(double(lim[i]))});
        }
        // The bound is relative to the largest literal output magnitude, since forward outputs can
        // be much larger than the unit inputs.
        EXPECT_LT(worst, 1e-5 * scale) << w << "x" << h;
        // Each inverse starts from its own forward output, so any forward difference carries into
        // this comparison.
        testing::literal::Inverse2D(lre.data(), lim.data(), w, h);
        InverseFFT2D(ere.data(), eim.data(), w, h);
        // ASSERT_NEAR ends the test at the first sample outside 1e-5.
        for (std::size_t i = 0; i < count; ++i) ASSERT_NEAR(lre[i], ere[i], 1e-5) << i;
    }
}

}  // namespace
}  // namespace corvex::math
