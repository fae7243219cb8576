/*
 * Builds the blur kernels tap by tap: Tap gives one unnormalised weight per offset and shape, and
 * BuildKernel lays the taps out around the centre and sums them.
 */
#include "plugins/tessel/separation_kernel.h"

#include <cmath>
#include <cstdlib>

#include "platform/portable_elementary.h"

namespace corvex::tessel {
namespace {

float Tap(std::int32_t d, float w, TTSLFilter filter) {
    const std::int32_t d2 = d * d;
    switch (filter) {
        case TTSLFilter::TSL_GAUSSIAN:
            return static_cast<float>(
                PortableExp(static_cast<double>(-d2) / (double{w} * w * 2.0)));
        case TTSLFilter::TSL_EXPONENTIAL: {
            const float a = static_cast<float>(std::abs(d)) / w;
            const float e = (0.0f - a) / w;
            return static_cast<float>(PortableExp(static_cast<double>(e)));
        }
        case TTSLFilter::TSL_LORENTZIAN: {
            // With w = 2 and d = 2, q is 2 and the tap is 1 / 5 = 0.2.
            const float q = static_cast<float>(d2) / w;
            return 1.0f / (q * q + 1.0f);
        }
        case TTSLFilter::TSL_CAUCHY:
            return static_cast<float>(double{w} * (double{w} / (d2 + double{w} * w)));
    }
    return 0.0f;
}

}  // namespace

float BuildKernel(std::vector<float>& kernel, std::int32_t n, float w, TTSLFilter filter) {
    // A non-positive n leaves an empty kernel and a sum of 0; for n = 5, c is 2 and the offsets
    // run from -2 to 2.
    kernel.assign(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0f);
    const std::int32_t c = n / 2;
    float sum = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        kernel[j] = Tap(j - c, w, filter);
        sum = sum + kernel[j];
    }
    return sum;
}

}  // namespace corvex::tessel
