/*
 * Checks the 8-point DCT table and the 8 by 8 transform built on it. The table is compared entry
 * by entry with the cosine formula and checked for orthonormal rows. The forward transform is
 * compared with a direct double-precision sum, the inverse must undo it, and an in-place call must
 * match the out-of-place one.
 */
#include "plugins/Denoise/dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace corvex::denoise {
namespace {

TEST(DctTable, IsTheOrthonormalDctTwo) {
    const DctMatrix& m = DCTMatrix();
    // Every entry is the float nearest c(k) cos(pi (2n + 1) k / 16).
    for (int k = 0; k < 8; ++k) {
        // The scale c(k) gives each row unit length: for k = 0 every entry is sqrt(1/8), about
        // 0.3536.
        const double c = k == 0 ? std::sqrt(1.0 / 8.0) : 0.5;
        for (int n = 0; n < 8; ++n) {
            EXPECT_EQ(m[k][n], static_cast<float>(c * std::cos(M_PI * (2 * n + 1) * k / 16.0)))
                << k << "," << n;
        }
    }
    // Unit dot products on the diagonal and zero off it make the matrix orthonormal, so its
    // transpose is its inverse.
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            double dot = 0.0;
            for (int n = 0; n < 8; ++n) dot += double{m[a][n]} * m[b][n];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6) << a << "," << b;
        }
    }
}

TEST(Dct8x8, ForwardMatchesTheDirectSumAndInverseUndoesIt) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    float block[64], coeff[64], back[64];
    for (float& v : block) v = value(rng);
    DCT8x8(coeff, block, false);
    const DctMatrix& m = DCTMatrix();
    for (int l = 0; l < 8; ++l) {
        for (int k = 0; k < 8; ++k) {
            double direct = 0.0;  // frequency l down the columns, k along the rows
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) direct += double{m[l][j]} * m[k][i] * block[j * 8 + i];
            }
            EXPECT_NEAR(coeff[l * 8 + k], direct, 2e-6);
        }
    }
    DCT8x8(back, coeff, true);
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(back[i], block[i], 2e-6);

    // In place gives the same numbers.
    DCT8x8(block, block, false);
    // Exact equality: reading and writing the same buffer must not change a single bit.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], coeff[i]);
}

}  // namespace
}  // namespace corvex::denoise
