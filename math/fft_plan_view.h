// The read-only tables of one transform length, as the butterfly kernels see them.
//
// A length n is split into radix stages (self-sorting, so results come out in natural
// order without a separate permutation), or, when n has a large prime factor, into a
// chirp-z convolution of a smooth length m >= 2n - 1. Every table value is computed in
// double precision and rounded once to float. Kept free of standard-library types
// because the kernels are compiled once per instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvex::math::detail {

// Sample index (64 bits on every platform).
using Idx = std::ptrdiff_t;

// Largest prime handled by a direct butterfly; longer primes go through the chirp-z path.
inline constexpr int kMaxDirectRadix = 61;

struct FftStage {
    int radix;            // p
    int span;             // product of the radices of the earlier stages (L)
    int rest;             // product of the radices of the later stages (n / (L * p))
    const float* tw_re;   // twiddle (j, m) at [j * (p - 1) + m - 1] = exp(-2 pi i j m / (L p))
    const float* tw_im;
    const float* cos_pq;  // odd radices above 5: cos(2 pi q m / p) at [(q - 1) * h + m - 1]
    const float* sin_pq;  // and sin, h = (p - 1) / 2
};

struct FftPlanView {
    int n = 0;
    int stage_count = 0;
    const FftStage* stages = nullptr;
    // Chirp-z path (m > 0): chirp[k] = exp(i pi k^2 / n) for k < n, and the m-point
    // forward transform of the symmetric chirp filter, already scaled by 1 / m.
    int m = 0;
    const FftPlanView* smooth = nullptr;  // the plan of length m
    const float* chirp_re = nullptr;
    const float* chirp_im = nullptr;
    const float* filter_re = nullptr;
    const float* filter_im = nullptr;
};

// Floats of work space one batch of `lanes` transforms needs beside its data (n x lanes
// real and n x lanes imaginary parts).
inline std::int64_t FftScratchFloats(const FftPlanView& plan, int lanes) {
    if (plan.m > 0) return std::int64_t{4} * plan.m * lanes;
    return std::int64_t{2} * plan.n * lanes;
}

}  // namespace corvex::math::detail
