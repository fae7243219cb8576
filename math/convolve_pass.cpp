/*
 * Routes the row and column convolution loops to the SSE2, AVX2 or AVX-512 build picked at run
 * time, and checks the tap count when taps are built.
 */
#include "math/convolve_pass.h"

#include <stdexcept>

#include "platform/cpu_dispatch.h"

namespace corvex::math::detail {

// These are defined in the convolve_pass_*.cpp files, each compiled for its own instruction set.
void ConvolveRowSpanAvx512(const float*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveRowSpanAvx2(const float*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveRowSpanSse2(const float*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveColumnSpanAvx512(const float* const*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveColumnSpanAvx2(const float* const*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveColumnSpanSse2(const float* const*, float*, std::int32_t, const ConvolveTaps&);

namespace {

constexpr SimdKernel<void (*)(const float*, float*, std::int32_t, const ConvolveTaps&)> kRow{
    ConvolveRowSpanSse2, ConvolveRowSpanAvx2, ConvolveRowSpanAvx512};
constexpr SimdKernel<void (*)(const float* const*, float*, std::int32_t, const ConvolveTaps&)>
    kColumn{ConvolveColumnSpanSse2, ConvolveColumnSpanAvx2, ConvolveColumnSpanAvx512};

}  // namespace

ConvolveTaps MakeConvolveTaps(std::span<const float> weights, float inv) {
    // An even count has no centre tap, so it is rejected: 25 passes, while 30 or 32 throw. An
    // empty span has size 0, which is even, so it throws too.
    if (weights.size() % 2 == 0 || weights.size() > kMaxConvolveTaps) {
        throw std::invalid_argument("convolution taps: an odd count up to 31 is needed");
    }
    ConvolveTaps taps;
    taps.count = static_cast<std::int32_t>(weights.size());
    // Slots from count upward keep their default 0.
    for (std::int32_t j = 0; j < taps.count; ++j) taps.taps[j] = weights[j];
    taps.inv = inv;
    return taps;
}

void ConvolveRowSpan(const float* src, float* dst, std::int32_t width, const ConvolveTaps& taps) {
    // Every variant gives bit-identical output, so which one is picked never changes the result.
    kRow.Pick()(src, dst, width, taps);
}

void ConvolveColumnSpan(const float* const* rows, float* dst, std::int32_t count,
                        const ConvolveTaps& taps) {
    kColumn.Pick()(rows, dst, count, taps);
}

}  // namespace corvex::math::detail
