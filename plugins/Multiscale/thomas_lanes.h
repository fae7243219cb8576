// The Thomas recursion of the edge-preserving smoothing, many systems at once in vector
// lanes, compiled for several instruction sets (thomas_lanes_<set>.cpp) and picked at run
// time.
#pragma once

#include <cstdint>

namespace corvex::multiscale_contrast::detail {

inline constexpr std::int32_t kLanes = 16;

// The systems of one call, 16 * vectors of them side by side: element i of system j is at
// [i * stride + j] in q and f, and at [i * c_stride + j] in c.
struct CoupledSystems {
    const double* q;  // guide weights; the coupling of elements i-1 and i comes from q[i]
    float* f;        // right-hand sides in, solutions out
    std::int64_t stride;
    float* c;  // scratch, n rows
    std::int64_t c_stride;
    float* next;  // scratch, one row of 16 * vectors
    std::int32_t vectors;
    std::int32_t n;
    double k;    // the couplings' scale, lambda / sigma^1.2
    bool clamp;  // hold each right-hand side within [0, 1] first (below 0 to 0, above 1 to 1)
};

// Solves every system: the coupling between elements i-1 and i is
// a_i = 1 / float((0 - k) * q[i] - 0.0001), the inner expression in double; the sub-diagonal
// is a_i, the super-diagonal a_{i+1} (0 at the end) and the diagonal
// float(1 - (a_i + a_{i+1})) in double. The recursion runs row by row over all systems, so
// each step reads contiguous memory. Float arithmetic otherwise, no fused multiply-add:
// every instruction set gives the same bits.
void SolveCoupledLanes(const CoupledSystems& systems);

}  // namespace corvex::multiscale_contrast::detail
