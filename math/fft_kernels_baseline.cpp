// Kernels of the built-in transform for the baseline instruction set.
#include "math/fft_kernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

#pragma GCC optimize("fp-contract=fast")

namespace corvex::math::detail::fft_baseline {
#include "math/fft_kernels_impl.h"
}  // namespace corvex::math::detail::fft_baseline
