/*
 * Checks the float tridiagonal solvers two ways: SolveTridiagonal against a dense Gaussian
 * elimination in double built from the same three diagonals, and the lane-parallel solver bit for
 * bit against SolveTridiagonal run once per system on each SIMD level the processor supports.
 * Couplings draws the sub-diagonal from random guide weights. Each test takes the super-diagonal
 * from the next row's sub-diagonal and the diagonal as one minus their sum, so every row's
 * diagonal exceeds the sum of its off-diagonal magnitudes by 1. The lane test returns to the best
 * SIMD level when it ends.
 */
#include "plugins/Multiscale/tridiagonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plugins/Multiscale/thomas_lanes.h"
#include "platform/cpu_dispatch.h"

namespace corvex::multiscale_contrast {
namespace {

// Gaussian elimination with partial pivoting on the dense matrix, in double.
std::vector<double> DirectSolve(const std::vector<float>& a, const std::vector<float>& b,
                                const std::vector<float>& c, const std::vector<float>& f) {
    const std::size_t n = f.size();
    // Augmented n x (n + 1) matrix: column n holds the right-hand side, so every row operation
    // carries f along.
    std::vector<std::vector<double>> m(n, std::vector<double>(n + 1, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        // a[0] and c[n - 1] fall outside the matrix and are never read.
        if (i > 0) m[i][i - 1] = a[i];
        m[i][i] = b[i];
        if (i + 1 < n) m[i][i + 1] = c[i];
        m[i][n] = f[i];
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            // The largest magnitude in the column becomes the pivot, which keeps every multiplier
            // q within [-1, 1].
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        }
        std::swap(m[col], m[pivot]);
        for (std::size_t r = col + 1; r < n; ++r) {
            const double q = m[r][col] / m[col][col];
            // k starts at col because entries left of col are already zero in both rows.
            for (std::size_t k = col; k <= n; ++k) m[r][k] -= q * m[col][k];
        }
    }
    std::vector<double> u(n);
    // `i-- > 0` counts down from n - 1 to 0 without testing a wrapped unsigned value; for n = 0
    // the body never runs.
    for (std::size_t i = n; i-- > 0;) {
        double s = m[i][n];
        // Back substitution uses only the u[k] with k > i, which are already solved.
        for (std::size_t k = i + 1; k < n; ++k) s -= m[i][k] * u[k];
        u[i] = s / m[i][i];
    }
    return u;
}

// The smoothing's couplings: a_i = -1 / (k q_i + 0.0001). With `flat` some q are 0 (a flat
// stretch of the guide), which couples those neighbours by 10^4.
std::vector<float> Couplings(std::int32_t n, float k, std::mt19937& rng, std::vector<float>* q,
                             bool flat = true) {
    std::uniform_real_distribution<float> weight(0.01f, 3.0f);
    std::vector<float> a(n, 0.0f);
    q->assign(n, 0.0f);
    // Starting at 1 leaves a[0] and q[0] at 0, since the first row has no left neighbour.
    for (std::int32_t i = 1; i < n; ++i) {
        (*q)[i] = (flat && rng() % 4 == 0) ? 0.0f : weight(rng);
        // Example: k = 9 and q = 0.01 give a = -1 / 0.0901, about -11.1; q = 0 gives -10^4.
        a[i] = -1.0f / (k * (*q)[i] + 0.0001f);
    }
    return a;
}

// Against an exact solve. Float elimination through couplings of 10^4 loses about 10^-3
// (the diagonal 1 + 2 * 10^4 keeps only three decimals of its 1); weaker couplings keep
// nearly full float precision.
TEST(SolveTridiagonal, MatchesDirectSolve) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const struct {
        float k;
        bool flat;
        double tolerance;
    } cases[] = {{0.5f, false, 2e-6},
                 {9.0f, false, 2e-6},
                 {500.0f, false, 2e-6},
                 {0.5f, true, 1e-3},
                 {9.0f, true, 1e-3}};
    // n = 1 leaves the single equation 1 * u = f (a[0] and c[0] are 0), so the solve must return f
    // unchanged.
    for (std::int32_t n : {1, 2, 3, 17, 200}) {
        for (const auto& [k, flat, tolerance] : cases) {
            std::vector<float> q;
            std::vector<float> a = Couplings(n, k, rng, &q, flat);
            std::vector<float> b(n), c(n, 0.0f), f(n);
            for (std::int32_t i = 0; i < n; ++i) {
                // Row i's super-diagonal equals row i + 1's sub-diagonal, which makes the matrix
                // symmetric.
                if (i + 1 < n) c[i] = a[i + 1];
                b[i] = 1.0f - (a[i] + c[i]);
                f[i] = value(rng);
            }
            const std::vector<double> expected = DirectSolve(a, b, c, f);
            // Solves in place: f is overwritten with the solution, which is what gets compared
            // below.
            SolveTridiagonal(f.data(), a.data(), b.data(), c.data(), n);
            for (std::int32_t i = 0; i < n; ++i) {
                EXPECT_NEAR(f[i], expected[i], tolerance) << "n " << n << " k " << k << " i " << i;
            }
        }
    }
}

// Systems side by side in lanes give what the scalar recursion gives for each, on every
// instruction set, whether one vector or several share a row, with and without holding
// the right-hand sides within [0, 1].
TEST(SolveCoupledLanes, MatchesScalarRecursionPerSystem) {
    constexpr std::int32_t L = detail::kLanes;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> value(-0.2f, 1.2f);
    for (const char* set : {"sse2", "avx2", "avx512f"}) {
        // UseSimdLevel refuses a level the processor lacks, and that level is skipped.
        if (!UseSimdLevel(set)) continue;
        for (std::int32_t vectors : {1, 3}) {
            for (bool clamp : {false, true}) {
                for (std::int32_t n : {1, 2, 5, 64}) {
                    const std::int32_t systems = vectors * L;
                    // The stride exceeds the system count by 5, so the solver must step between
                    // rows by stride rather than by system count.
                    const std::int64_t stride = systems + 5;  // rows may be wider
                    const double k = 3.7;
                    std::vector<double> q(n * stride, 0.0);
                    std::vector<float> f(n * stride), c(n * systems);
                    std::vector<float> next(systems);
                    std::vector<std::vector<float>> sys_q(systems), sys_f(systems);
                    for (std::int32_t j = 0; j < systems; ++j) {
                        // The returned couplings are discarded and only the weights in sys_q are
                        // kept; the lane solver receives q and k, and the reference below rebuilds
                        // the couplings from them.
                        Couplings(n, static_cast<float>(k), rng, &sys_q[j]);
                        sys_f[j].resize(n);
                        for (std::int32_t i = 0; i < n; ++i) {
                            q[i * stride + j] = sys_q[j][i];
                            f[i * stride + j] = value(rng);
                            const float v = f[i * stride + j];
                            // The reference clamps each right-hand side into [0, 1] before
                            // solving, while the lane solver gets the raw f together with the
                            // clamp flag.
                            sys_f[j][i] = clamp ? std::min(std::max(v, 0.0f), 1.0f) : v;
                        }
                    }
                    detail::SolveCoupledLanes({q.data(), f.data(), stride, c.data(), systems,
                                               next.data(), vectors, n, k, clamp});
                    for (std::int32_t j = 0; j < systems; ++j) {
                        std::vector<float> a(n, 0.0f), b(n), cc(n, 0.0f);
                        for (std::int32_t i = 1; i < n; ++i) {
                            // (0 - k) q - 0.0001 in double, kept as float, then its
                            // reciprocal in float.
                            a[i] = 1.0f / static_cast<float>((0.0 - k) * sys_q[j][i] - 0.0001);
                        }
                        for (std::int32_t i = 0; i < n; ++i) {
                            if (i + 1 < n) cc[i] = a[i + 1];
                            // The sum is taken in double and rounded once to float; the exact
                            // comparison below needs the reference rounding to agree with the lane
                            // solver's.
                            b[i] = static_cast<float>(1.0 - (double{a[i]} + cc[i]));
                        }
                        SolveTridiagonal(sys_f[j].data(), a.data(), b.data(), cc.data(), n);
                        for (std::int32_t i = 0; i < n; ++i) {
                            // ASSERT_EQ rather than a tolerance: each lane must reproduce the
                            // scalar result exactly.
                            ASSERT_EQ(f[i * stride + j], sys_f[j][i])
                                << set << " vectors " << vectors << " n " << n << " system " << j
                                << " i " << i;
                        }
                    }
                }
            }
        }
    }
    // Null returns to the best level, so later tests run on the default kernels.
    UseSimdLevel(nullptr);
}

}  // namespace
}  // namespace corvex::multiscale_contrast
