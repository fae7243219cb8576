// The colour matrix on rows, kept apart from the SIMD steps so that it is evaluated
// exactly as written (no fused multiply-add), like every other use of the matrix.
#include "plugins/Denoise/patch_sums.h"

namespace corvex::denoise::detail {

void ChannelRow(int channel, const float* red, const float* green, const float* blue,
                std::int32_t count, float* out) {
    switch (channel) {
        case 0:
            for (std::int32_t i = 0; i < count; ++i) {
                const double r = red[i], g = green[i], b = blue[i];
                out[i] = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
            }
            break;
        case 1:
            for (std::int32_t i = 0; i < count; ++i) {
                const double r = red[i], g = green[i], b = blue[i];
                out[i] = static_cast<float>(-0.147 * r - 0.289 * g + 0.436 * b);
            }
            break;
        default:
            for (std::int32_t i = 0; i < count; ++i) {
                const double r = red[i], g = green[i], b = blue[i];
                out[i] = static_cast<float>(0.615 * r - 0.515 * g - 0.1 * b);
            }
            break;
    }
}

}  // namespace corvex::denoise::detail
