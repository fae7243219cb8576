/*
 * Solves one tridiagonal system. A forward sweep divides c and f by each pivot, then back
 * substitution runs upward from row n - 2.
 */
#include "plugins/Multiscale/tridiagonal.h"

namespace corvex::multiscale_contrast {

void SolveTridiagonal(float* f, const float* a, const float* b, float* c, std::int32_t n) {
    // An n of 0 or less leaves f and c untouched.
    if (n <= 0) return;
    c[0] = c[0] / b[0];
    f[0] = f[0] / b[0];
    for (std::int32_t i = 1; i < n; ++i) {
        const float pivot = b[i] - a[i] * c[i - 1];
        const auto m = static_cast<float>(1.0 / static_cast<double>(pivot));
        c[i] = c[i] * m;
        f[i] = (f[i] - a[i] * f[i - 1]) * m;
    }
    for (std::int32_t i = n - 2; i >= 0; --i) f[i] = f[i] - c[i] * f[i + 1];
}

}  // namespace corvex::multiscale_contrast
