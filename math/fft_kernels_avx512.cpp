// Kernels of the built-in transform for the avx512 instruction set.
#include "math/fft_kernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC target("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma")
#pragma GCC optimize("fp-contract=fast")

namespace corvex::math::detail::fft_avx512 {
#include "math/fft_kernels_impl.h"
}  // namespace corvex::math::detail::fft_avx512
