// The two inner loops of the 25-tap separable blur, vectorised and picked at run time for
// the processor (AVX-512, AVX2 or SSE2).
//
// Every output sample is computed exactly as the plain definition does it: a 32-bit float
// sum that starts at 0 and adds tap products in tap order (offset -12 first), each product
// and each sum rounded to float (no fused multiply-add), then one multiplication by the
// inverse kernel sum. Vectorising across neighbouring outputs keeps that order, so the
// results are bit-identical on every processor and to a scalar loop.
#pragma once

#include <cstdint>

namespace corvex::math::detail {

struct ConvolveTaps {
    float taps[25];  // weight for offset j - 12
    float inv;       // 1 / kernel sum, rounded to float
};

// dst[x] = inv * sum_j taps[j] * src[clamp(x + j - 12, 0, width - 1)], x in [0, width).
// `src` and `dst` must not overlap.
void ConvolveRowSpan(const float* src, float* dst, std::int32_t width, const ConvolveTaps& taps);

// dst[i] = inv * sum_j taps[j] * rows[j][i], i in [0, count): one output row segment of the
// vertical pass, `rows` being the 25 input row segments from offset -12 to +12 (repeated
// rows at the top and bottom edges).
void ConvolveColumnSpan(const float* const* rows, float* dst, std::int32_t count,
                        const ConvolveTaps& taps);

// Names the code path in use ("avx512f", "avx2" or "sse2"), for benchmarks and logs.
const char* ConvolveInstructionSet();

// Selects a code path by that name for later calls, so tests and benchmarks can compare
// them; null restores the best one. False (and no change) when the processor lacks it.
bool UseConvolveInstructionSet(const char* name);

}  // namespace corvex::math::detail
