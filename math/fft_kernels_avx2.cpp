// Kernels of the built-in transform for the avx2 instruction set.
#include "math/fft_kernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC target("avx2,fma")
#pragma GCC optimize("fp-contract=fast")

namespace corvex::math::detail::fft_avx2 {
#include "math/fft_kernels_impl.h"
}  // namespace corvex::math::detail::fft_avx2
