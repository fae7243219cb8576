/*
 * Checks the one-dimensional forward and inverse FFT against a double-precision direct DFT over
 * many lengths. Forward results must match bins with exponent sign -1, and inverse results sign +1
 * divided by n. Long lengths are checked only on a spread of bins chosen by CheckedBins, and
 * tolerances grow with log2 n through FloatTolerance. It also checks lengths 1 and 0, in-place
 * calls, and the radix stages or chirp-z chosen by the plan for a given length.
 */
#include "math/fft_1d.h"

#include <gtest/gtest.h>

#include "math/fft_plan.h"
#include "tests/math/direct_dft.h"

namespace corvex::math {
namespace {

using testing::CDouble;

// Draws 2n values in [-1, 1) and pairs them up as real and imaginary parts, so a given seed always
// makes the same signal.
std::vector<TSRComplex> RandomSignal(int n, unsigned seed) {
    const std::vector<float> v = testing::RandomPlane(2 * static_cast<std::size_t>(n), seed);
    std::vector<TSRComplex> x(n);
    for (int i = 0; i < n; ++i) x[i] = {v[2 * i], v[2 * i + 1]};
    return x;
}

std::vector<CDouble> ToDouble(const std::vector<TSRComplex>& x) {
    std::vector<CDouble> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = {x[i].Re, x[i].Im};
    return y;
}

// Small radices, their substitution (16 = 4 * 4), primes handled directly, primes and
// composites with a large prime factor (chirp-z), and lengths on both sides of the old
// limit of 20161 for a single factor.
class FftLength : public ::testing::TestWithParam<int> {};

// Long sequences are checked on a spread of bins (all of them would take minutes).
std::vector<std::int64_t> CheckedBins(int n) {
    std::vector<std::int64_t> ks;
    // Up to 4096 every bin is checked. Beyond that, about 293 bins are spread over the range: n =
    // 20161 gives a step of 68, so 297 bins up to 20128, and then 20160 is appended.
    const int step = n <= 4096 ? 1 : n / 293;
    for (int k = 0; k < n; k += step) ks.push_back(k);
    if (ks.back() != n - 1) ks.push_back(n - 1);
    return ks;
}

template <typename T>
std::vector<T> Pick(const std::vector<T>& v, const std::vector<std::int64_t>& ks) {
    std::vector<T> out;
    for (std::int64_t k : ks) out.push_back(v[k]);
    return out;
}

TEST_P(FftLength, ForwardAndInverseMatchTheDirectDft) {
    const int n = GetParam();
    const std::vector<TSRComplex> x = RandomSignal(n, 1000u + n);
    const std::vector<std::int64_t> ks = CheckedBins(n);
    std::vector<TSRComplex> y(n);
    ForwardFFT1D(x.data(), y.data(), n);
    EXPECT_LT(testing::RelativeRms(Pick(ToDouble(y), ks), testing::DirectDftBins(ToDouble(x), ks)),
              testing::FloatTolerance(n))
        << n;

    std::vector<TSRComplex> back(n);
    // The inverse includes the 1/n scale, so the direct sums with sign +1 are divided by n before
    // the comparison.
    InverseFFT1D(y.data(), back.data(), n);
    std::vector<CDouble> inverse_expected = testing::DirectDftBins(ToDouble(y), ks, +1);
    for (auto& v : inverse_expected) v /= n;
    EXPECT_LT(testing::RelativeRms(Pick(ToDouble(back), ks), inverse_expected),
              testing::FloatTolerance(n));
    // The full round trip is compared on every sample, with twice the tolerance because it goes
    // through two transforms.
    EXPECT_LT(testing::RelativeRms(ToDouble(back), ToDouble(x)), 2 * testing::FloatTolerance(n));
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftLength,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 8, 10, 16, 49, 97, 6, 9, 12, 15, 25,
                                           27, 32, 61, 64, 67, 121, 128, 360, 480, 600, 1000,
                                           1009, 1013, 2310, 3601, 4096, 4801, 20161, 20173));

// A fixed seed gives the same 25 lengths in 2..3000 on each run, and every bin is checked.
TEST(FftOneDimensional, RandomLengthsMatchTheDirectDft) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(2, 3000);
    for (int trial = 0; trial < 25; ++trial) {
        const int n = length(rng);
        const std::vector<TSRComplex> x = RandomSignal(n, trial);
        std::vector<TSRComplex> y(n);
        ForwardFFT1D(x.data(), y.data(), n);
        EXPECT_LT(testing::RelativeRms(ToDouble(y), testing::DirectDft(ToDouble(x))),
                  testing::FloatTolerance(n))
            << n;
    }
}

TEST(FftOneDimensional, LengthOneIsTheIdentityAndZeroDoesNothing) {
    TSRComplex x[1] = {{2.5f, -1.0f}};
    TSRComplex y[1] = {{9.0f, 9.0f}};
    ForwardFFT1D(x, y, 1);
    EXPECT_EQ(y[0].Re, 2.5f);
    EXPECT_EQ(y[0].Im, -1.0f);
    InverseFFT1D(x, y, 1);
    EXPECT_EQ(y[0].Re, 2.5f);
    EXPECT_EQ(y[0].Im, -1.0f);
    // Length 0 must not touch y and must accept null pointers.
    ForwardFFT1D(x, y, 0);
    InverseFFT1D(nullptr, nullptr, 0);
    EXPECT_EQ(y[0].Re, 2.5f);
}

TEST(FftOneDimensional, InPlaceGivesTheSameAsSeparateArrays) {
    for (int n : {12, 97, 4801}) {
        std::vector<TSRComplex> x = RandomSignal(n, 5);
        std::vector<TSRComplex> y(n);
        ForwardFFT1D(x.data(), y.data(), n);
        // The in-place call must give exactly the same bits as the call into a separate array.
        ForwardFFT1D(x.data(), x.data(), n);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(x[k].Re, y[k].Re);
            ASSERT_EQ(x[k].Im, y[k].Im);
        }
        InverseFFT1D(y.data(), y.data(), n);
        // Regenerating with seed 5 gives back the original signal that the in-place round trip
        // must recover.
        EXPECT_LT(testing::RelativeRms(ToDouble(y), ToDouble(RandomSignal(n, 5))), 1e-5);
    }
}

TEST(FftPlan, SmoothLengthsUseRadixStagesAndLargePrimesTheChirp) {
    struct Case {
        int n;
        std::vector<int> radices;
        bool chirp;
    };
    // For example, 4800 = 8 * 8 * 3 * 5 * 5 and 3600 = 4 * 4 * 3 * 3 * 5 * 5, with 16 split as 4 *
    // 4 rather than taken as one stage.
    const Case cases[] = {
        {16, {4, 4}, false},   {8, {8}, false},          {2, {2}, false},
        {4800, {8, 8, 3, 5, 5}, false},                  {3600, {4, 4, 3, 3, 5, 5}, false},
        {49, {7, 7}, false},   {20173, {}, true},        {4801, {}, true},
    };
    for (const Case& c : cases) {
        const auto plan = detail::GetFftPlan(c.n);
        EXPECT_EQ(plan->UsesChirpZ(), c.chirp) << c.n;
        if (!c.chirp) {
            // Radices are compared only for plans without chirp-z.
            EXPECT_EQ(plan->Radices(), c.radices) << c.n;
        }
    }
}

}  // namespace
}  // namespace corvex::math
