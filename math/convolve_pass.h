// The two inner loops of the separable convolution, for any odd tap count up to 31,
// vectorised and picked at run time for the processor (platform/cpu_dispatch.h).
//
// Every output sample is computed exactly as the plain definition does it: a 32-bit float
// sum that starts at 0 and adds tap products in tap order (most negative offset first),
// each product and each sum rounded to float (no fused multiply-add), then one
// multiplication by the caller's inverse kernel sum. Vectorising across neighbouring
// outputs keeps that order, so the results are bit-identical on every processor and to a
// scalar loop.
#pragma once

#include <cstdint>
#include <span>

namespace corvex::math::detail {

inline constexpr int kMaxConvolveTaps = 31;

struct ConvolveTaps {
    std::int32_t count = 1;             // odd, 1 .. kMaxConvolveTaps
    float taps[kMaxConvolveTaps] = {};  // weight of offset j - count / 2
    float inv = 1.0f;                   // what each sum is multiplied by

    std::int32_t Radius() const { return count / 2; }
};

// Taps from `weights` (an odd count up to kMaxConvolveTaps; throws std::invalid_argument
// otherwise) and the factor `inv`.
ConvolveTaps MakeConvolveTaps(std::span<const float> weights, float inv);

// dst[x] = inv * sum_j taps[j] * src[clamp(x + j - radius, 0, width - 1)], x in [0, width).
// `src` and `dst` must not overlap.
void ConvolveRowSpan(const float* src, float* dst, std::int32_t width, const ConvolveTaps& taps);

// dst[i] = inv * sum_j taps[j] * rows[j][i], i in [0, count): one output row segment of the
// vertical pass, `rows` being the taps.count input row segments from offset -radius to
// +radius (repeated rows at the top and bottom edges).
void ConvolveColumnSpan(const float* const* rows, float* dst, std::int32_t count,
                        const ConvolveTaps& taps);

}  // namespace corvex::math::detail
