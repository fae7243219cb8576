// The Thomas recursion of the edge-preserving smoothing, sixteen systems at once, compiled
// for several instruction sets (thomas_lanes_<set>.cpp) and picked at run time.
#pragma once

#include <cstdint>

namespace corvex::multiscale_contrast::detail {

inline constexpr std::int32_t kLanes = 16;

// Solves kLanes independent systems of length n, interleaved: element i of lane l is at
// [i * kLanes + l] in every array. The couplings come from the guide weights q: the
// coupling between samples i-1 and i is a_i = -1 / (k * q[i] + 0.0001) (q[0] is not read),
// the sub-diagonal is a_i, the super-diagonal a_{i+1} (0 at the end) and the diagonal
// 1 - (a_i + a_{i+1}). The right-hand side f is replaced by the solution; c is scratch.
// Float arithmetic only, no fused multiply-add, so every instruction set gives the same
// bits.
void SolveCoupledLanes(const float* q, float* f, float* c, float k, std::int32_t n);

}  // namespace corvex::multiscale_contrast::detail
