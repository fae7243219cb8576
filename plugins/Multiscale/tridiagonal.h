// Tridiagonal systems of the edge-preserving smoothing.
#pragma once

#include <cstdint>

namespace corvex::multiscale_contrast {

// Solves a[i] u[i-1] + b[i] u[i] + c[i] u[i+1] = f[i] for i = 0 .. n-1 in place by the
// Thomas recursion (a[0] and c[n-1] are not used): the solution replaces f, and c is
// overwritten. Float arithmetic with each pivot's reciprocal taken in double and kept as
// float. The smoothing's systems are diagonally dominant, so no pivot is 0.
void SolveTridiagonal(float* f, const float* a, const float* b, float* c, std::int32_t n);

}  // namespace corvex::multiscale_contrast
