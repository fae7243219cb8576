/*
 * Checks the 2-D transforms against a double-precision direct DFT that is computed row by row and
 * then column by column, over a list of sizes. The forward test puts noise in the imaginary input
 * so that any use of it shows up as error. The inverse test compares only the real plane with the
 * conjugate-sign transform scaled by 1/(w*h). The half-spectrum tests require bit-identical
 * columns 0..w/2, and after a symmetric gain an inverse close to the full path's. Other tests
 * cover large round trips, thread-count independence, every available kernel table, and zero or
 * negative sizes that must leave the buffers alone.
 */
#include "math/fft_2d.h"

#include <gtest/gtest.h>

#include "math/fft_kernels.h"
#include "platform/parallel_for.h"
#include "tests/math/direct_dft.h"

namespace corvex::math {
namespace {

using testing::CDouble;

// Plane size in samples; planes are row-major, with sample (x, y) at index y * w + x.
struct Size {
    int w, h;
};

// Direct 2-D DFT in double precision (rows, then columns) of a complex plane.
std::vector<CDouble> DirectDft2D(std::vector<CDouble> plane, int w, int h, int sign) {
    // The plane is taken by value, so rows are transformed in place in this copy and the caller's
    // vector is untouched.
    for (int y = 0; y < h; ++y) {
        std::vector<CDouble> row(plane.begin() + y * w, plane.begin() + (y + 1) * w);
        row = testing::DirectDft(row, sign);
        std::copy(row.begin(), row.end(), plane.begin() + y * w);
    }
    // Columns are gathered with stride w into a contiguous scratch vector for DirectDft; because
    // this pass reads the row results, the whole is the separable 2-D DFT.
    for (int x = 0; x < w; ++x) {
        std::vector<CDouble> column(h);
        for (int y = 0; y < h; ++y) column[y] = plane[y * w + x];
        column = testing::DirectDft(column, sign);
        for (int y = 0; y < h; ++y) plane[y * w + x] = column[y];
    }
    return plane;
}

// im must be at least as long as re, since only re.size() sets the count.
std::vector<CDouble> Combine(const std::vector<float>& re, const std::vector<float>& im) {
    std::vector<CDouble> out(re.size());
    for (std::size_t i = 0; i < re.size(); ++i) out[i] = {re[i], im[i]};
    return out;
}

// Sizes covering one-sample rows and columns, odd and even widths (the half spectrum
// has a Nyquist column only for even widths), partial blocks of columns and row pairs,
// direct odd radices and the chirp-z path in either direction.
const Size kSizes[] = {{1, 1}, {7, 7}, {1, 9}, {9, 1}, {2, 3}, {16, 12}, {30, 17},
                       {61, 5}, {67, 4}, {5, 67}, {33, 40}, {97, 35}, {100, 1}};

class Fft2DSize : public ::testing::TestWithParam<Size> {};

TEST_P(Fft2DSize, ForwardMatchesTheDirectTransformAndIgnoresTheImaginaryPlane) {
    const auto [w, h] = GetParam();
    const std::size_t count = std::size_t(w) * h;
    std::vector<float> re = testing::RandomPlane(count, 11);
    std::vector<float> im = testing::RandomPlane(count, 12);  // must be ignored
    // The expected spectrum is built from re with a zero imaginary plane and sign -1, so any leak
    // of the seed-12 noise in im would push the relative RMS past the tolerance.
    const auto expected = DirectDft2D(Combine(re, std::vector<float>(count, 0.0f)), w, h, -1);
    ForwardFFT2D(re.data(), im.data(), w, h);
    // The tolerance is picked from the sample count, not fixed.
    EXPECT_LT(testing::RelativeRms(Combine(re, im), expected), testing::FloatTolerance(count));
}

TEST_P(Fft2DSize, InverseGivesTheRealPartOfTheScaledInverse) {
    const auto [w, h] = GetParam();
    const std::size_t count = std::size_t(w) * h;
    std::vector<float> re = testing::RandomPlane(count, 21);
    std::vector<float> im = testing::RandomPlane(count, 22);
    // Sign +1 followed by division by count gives the scaled inverse; for 16x12 every real part is
    // divided by 192.
    auto expected = DirectDft2D(Combine(re, im), w, h, +1);
    std::vector<CDouble> expected_real(count);
    for (std::size_t i = 0; i < count; ++i) expected_real[i] = expected[i].real() / count;
    InverseFFT2D(re.data(), im.data(), w, h);
    // Only re is compared, against a zero imaginary plane, so whatever InverseFFT2D leaves in im
    // is not checked.
    EXPECT_LT(testing::RelativeRms(Combine(re, std::vector<float>(count, 0.0f)), expected_real),
              testing::FloatTolerance(count));
}

TEST_P(Fft2DSize, HalfSpectrumPathGivesTheSameNumbers) {
    const auto [w, h] = GetParam();
    const std::size_t count = std::size_t(w) * h;
    const std::vector<float> plane = testing::RandomPlane(count, 31);
    // The two paths start from different imaginary planes (7 and -3), so neither result can depend
    // on the input im.
    std::vector<float> full_re = plane, full_im(count, 7.0f);
    std::vector<float> half_re = plane, half_im(count, -3.0f);
    ForwardFFT2D(full_re.data(), full_im.data(), w, h);
    ForwardRealFFT2D(half_re.data(), half_im.data(), w, h);
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u <= w / 2; ++u) {
            // Exact equality, not a tolerance: for w = 7 columns 0..3 must match, and for w = 16
            // columns 0..8 must match, including the Nyquist column 8.
            ASSERT_EQ(half_re[v * w + u], full_re[v * w + u]) << u << "," << v;
            ASSERT_EQ(half_im[v * w + u], full_im[v * w + u]) << u << "," << v;
        }
    }
    // Inverse of a spectrum that keeps the symmetry of a real plane's: filtered by a real
    // gain with g(u, v) = g(w - u, h - v), as a deconvolution does.
    auto gain = [&](int u, int v) {
        // The gain has the required symmetry: for 16x12, (u, v) = (3, 2) gives min(3, 13) + min(2,
        // 10) = 5 and (13, 10) gives 3 + 2 = 5, both 1/6; index 0 maps to itself because min(0, w)
        // = 0.
        return 1.0f / (1.0f + static_cast<float>(std::min(u, w - u) + std::min(v, h - v)));
    };
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            full_re[v * w + u] *= gain(u, v);
            full_im[v * w + u] *= gain(u, v);
            // Only the stored left half of the half spectrum is filtered, since those are the
            // columns the half path keeps.
            if (u <= w / 2) {
                half_re[v * w + u] *= gain(u, v);
                half_im[v * w + u] *= gain(u, v);
            }
        }
    }
    InverseFFT2D(full_re.data(), full_im.data(), w, h);
    // The full inverse gets every column and the real inverse only the left half; their real
    // outputs can differ by rounding, so they are compared by relative RMS.
    InverseRealFFT2D(half_re.data(), half_im.data(), w, h);
    double err = 0, ref = 0;
    for (std::size_t i = 0; i < count; ++i) {
        err += (half_re[i] - full_re[i]) * double(half_re[i] - full_re[i]);
        ref += double(full_re[i]) * full_re[i];
    }
    EXPECT_LT(std::sqrt(err / ref), testing::FloatTolerance(count));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Fft2DSize, ::testing::ValuesIn(kSizes));

// Large planes are checked by absolute worst error per sample rather than by a DFT, which would be
// too slow at these sizes.
TEST(Fft2D, RoundTripOfLargePlanesGivesBackThePlane) {
    for (const Size s : {Size{600, 480}, Size{1009, 101}, Size{250, 4801}, Size{20173, 3}}) {
        const std::size_t count = std::size_t(s.w) * s.h;
        const std::vector<float> plane = testing::RandomPlane(count, 41);
        std::vector<float> re = plane, im(count, 0.0f);
        ForwardFFT2D(re.data(), im.data(), s.w, s.h);
        InverseFFT2D(re.data(), im.data(), s.w, s.h);
        float worst = 0;
        for (std::size_t i = 0; i < count; ++i) worst = std::max(worst, std::abs(re[i] - plane[i]));
        EXPECT_LT(worst, 2e-5f) << s.w << "x" << s.h;
    }
}

TEST(Fft2D, ResultsDoNotDependOnTheThreadCount) {
    const int w = 203, h = 150;
    const std::vector<float> plane = testing::RandomPlane(std::size_t(w) * h, 51);
    std::vector<float> results[2];
    // The thread count is process-wide, so it is saved and restored after the loop for the tests
    // that follow.
    const int saved = ParallelThreadCount();
    for (int threads : {1, 2}) {
        SetParallelThreadCount(threads);
        std::vector<float> re = plane, im(plane.size());
        ForwardFFT2D(re.data(), im.data(), w, h);
        // im is appended to re so that one bit-exact EXPECT_EQ covers both planes.
        re.insert(re.end(), im.begin(), im.end());
        results[threads - 1] = re;
    }
    SetParallelThreadCount(saved);
    EXPECT_EQ(results[0], results[1]);
}

// Every instruction set this processor runs gives the same spectrum within rounding.
TEST(Fft2D, InstructionSetsAgree) {
    const int w = 150, h = 97;
    const std::size_t count = std::size_t(w) * h;
    const std::vector<float> plane = testing::RandomPlane(count, 61);
    const auto expected = DirectDft2D(Combine(plane, std::vector<float>(count, 0.0f)), w, h, -1);
    for (const char* isa : {"baseline", "avx2", "avx512"}) {
        const detail::FftKernelTable* table = detail::FftKernelsFor(isa);
        // A null table is skipped, so only the sets for which FftKernelsFor returns a table are
        // checked.
        if (table == nullptr) continue;
        detail::OverrideFftKernels(table);
        std::vector<float> re = plane, im(count);
        ForwardFFT2D(re.data(), im.data(), w, h);
        // The override is cleared right after the transform, so later transforms use the normal
        // dispatch.
        detail::OverrideFftKernels(nullptr);
        EXPECT_LT(testing::RelativeRms(Combine(re, im), expected), testing::FloatTolerance(count))
            << isa;
    }
}

// One-element buffers and null pointers: with a zero or negative width or height, nothing may be
// read or written.
TEST(Fft2D, EmptySizesDoNothing) {
    float re[1] = {3.0f}, im[1] = {4.0f};
    ForwardFFT2D(re, im, 0, 5);
    InverseFFT2D(re, im, 5, 0);
    ForwardRealFFT2D(re, im, -1, 1);
    InverseRealFFT2D(nullptr, nullptr, 0, 0);
    EXPECT_EQ(re[0], 3.0f);
    EXPECT_EQ(im[0], 4.0f);
}

}  // namespace
}  // namespace corvex::math
