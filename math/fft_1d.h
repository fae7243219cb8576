// One-dimensional discrete Fourier transform of any length.
#pragma once

#include <cstdint>

namespace corvex::math {

struct TSRComplex {
    float Re;
    float Im;
};

// Y[k] = sum_{n < N} X[n] exp(-2 pi i n k / N), unnormalised. X and Y hold at least N
// elements and may be the same array. N <= 0 does nothing. Every length is transformed;
// lengths with large prime factors go through a chirp-z convolution, so the cost stays
// O(N log N). Throws std::bad_alloc when memory runs out (X and Y are then untouched), and
// std::length_error for lengths with a large prime factor above about 2^28.
void ForwardFFT1D(const TSRComplex* X, TSRComplex* Y, std::int32_t N);

// Y[n] = (1 / N) sum_k X[k] exp(+2 pi i n k / N); same rules as ForwardFFT1D.
void InverseFFT1D(const TSRComplex* X, TSRComplex* Y, std::int32_t N);

}  // namespace corvex::math
