// The blur inner loops compiled for SSE2 (every x86-64 processor).
#include <cstdint>

#include "math/convolve_pass.h"

// Products and sums stay separately rounded, as the definition of the blur says.
#pragma GCC optimize("fp-contract=off")

#define CONVOLVE_VECTOR_BYTES 16
#include "math/convolve_pass_body.h"

namespace corvex::math::detail {

void ConvolveRowSpanSse2(const float* src, float* dst, std::int32_t width,
                         const ConvolveTaps& taps) {
    RowSpanImpl(src, dst, width, taps);
}

void ConvolveColumnSpanSse2(const float* const* rows, float* dst, std::int32_t count,
                            const ConvolveTaps& taps) {
    ColumnSpanImpl(rows, dst, count, taps);
}

}  // namespace corvex::math::detail
