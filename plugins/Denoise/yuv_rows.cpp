// The colour matrix on rows, kept apart from the SIMD steps so that it is evaluated
// exactly as written (no fused multiply-add), like every other use of the matrix.
#include "image/yuv_matrix.h"
#include "plugins/Denoise/patch_sums.h"

namespace corvex::denoise::detail {

void ChannelRow(int channel, const float* red, const float* green, const float* blue,
                std::int32_t count, float* out) {
    switch (channel) {
        case 0:
            for (std::int32_t i = 0; i < count; ++i) {
                out[i] = image::RgbLuma(red[i], green[i], blue[i]);
            }
            break;
        case 1:
            for (std::int32_t i = 0; i < count; ++i) {
                out[i] = image::RgbChromaU(red[i], green[i], blue[i]);
            }
            break;
        default:
            for (std::int32_t i = 0; i < count; ++i) {
                out[i] = image::RgbChromaV(red[i], green[i], blue[i]);
            }
            break;
    }
}

}  // namespace corvex::denoise::detail
