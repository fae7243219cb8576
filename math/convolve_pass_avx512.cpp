// The blur inner loops compiled for AVX-512.
#include <cstdint>

#include "math/convolve_pass.h"

#pragma GCC target("avx512f")
// Products and sums stay separately rounded, as the definition of the blur says.
#pragma GCC optimize("fp-contract=off")

#define CONVOLVE_VECTOR_BYTES 64
#include "math/convolve_pass_body.h"

namespace corvex::math::detail {

void ConvolveRowSpanAvx512(const float* src, float* dst, std::int32_t width,
                           const ConvolveTaps& taps) {
    RowSpanImpl(src, dst, width, taps);
}

void ConvolveColumnSpanAvx512(const float* const* rows, float* dst, std::int32_t count,
                              const ConvolveTaps& taps) {
    ColumnSpanImpl(rows, dst, count, taps);
}

}  // namespace corvex::math::detail
