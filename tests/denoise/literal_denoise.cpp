/*
 * Computes the reference result for a section. At each 8 by 8 patch position inside the section,
 * and for each of the three YUV channels, the patch is read pixel by pixel, converted to YUV,
 * transformed, thresholded, transformed back, and added into that channel's accumulator, while a
 * count plane records how many patches cover each pixel. Each covered pixel then becomes its
 * accumulated YUV divided by the count, converted to RGB and clamped.
 */
#include "literal_denoise.h"

#include <algorithm>
#include <cmath>

#include "image/data_container.h"
#include "image/yuv_matrix.h"
#include "plugins/Denoise/dct.h"

namespace corvex::denoise::testing {

LiteralResult LiteralDenoise(const image::TDataContainerRGB& source, std::int32_t x0,
                             std::int32_t y0, std::int32_t x1, std::int32_t y1, float sigma,
                             float chroma_sigma) {
    // Patch side, matching the 8 by 8 transform.
    constexpr int P = 8;
    const std::int32_t w = x1 - x0;
    const std::int32_t h = y1 - y0;
    image::TDataContainer red_weights(w, h, false), green_weights(w, h, false),
        blue_weights(w, h, false), averages(w, h, false);
    // Entries 0, 1 and 2 accumulate the Y, U and V results respectively.
    image::TDataContainer* weights[3] = {&red_weights, &green_weights, &blue_weights};

    // Positions run up to y1 - 8 inclusive: a section 8 rows high gives one patch row, and fewer
    // rows give none.
    for (std::int32_t y = y0; y <= y1 - P; ++y) {
        for (int c = 0; c < 3; ++c) {
            // Y uses sigma; U and V use chroma_sigma.
            const float t = c == 0 ? sigma : chroma_sigma;
            for (std::int32_t x = x0; x <= x1 - P; ++x) {
                float block[P * P];
                for (int j = 0; j < P; ++j) {
                    for (int i = 0; i < P; ++i) {
                        // Patches lie wholly inside the section, so x + i never exceeds x1 - 1.
                        const image::TRGB96Pixel p = source.GetPixel(x + i, y + j);
                        const image::TYUV96Pixel yuv = image::RgbToYuv(p.Red, p.Green, p.Blue);
                        block[j * P + i] = c == 0 ? yuv.y : c == 1 ? yuv.u : yuv.v;
                    }
                }
                DCT8x8(block, block, false);
                for (float& coefficient : block) {
                    // Only a threshold strictly greater than the magnitude zeroes a coefficient,
                    // so a coefficient equal to it is kept.
                    if (t > std::fabs(coefficient)) coefficient = 0.0f;
                }
                DCT8x8(block, block, true);
                for (int j = 0; j < P; ++j) {
                    for (int i = 0; i < P; ++i) {
                        const std::int32_t ax = x + i - x0, ay = y + j - y0;
                        // Each addition is done in double and stored back as float, so the
                        // rounding differs from the engine's, hence the tolerance in the tests.
                        weights[c]->SetPixel(
                            ax, ay,
                            static_cast<float>(double{weights[c]->GetPixel(ax, ay)} +
                                               block[j * P + i]));
                        // Counted once per patch pixel, on the Y pass only.
                        if (c == 0) {
                            averages.SetPixel(
                                ax, ay,
                                static_cast<float>(double{averages.GetPixel(ax, ay)} + 1.0));
                        }
                    }
                }
            }
        }
    }

    LiteralResult result;
    result.width = w;
    result.height = h;
    result.red.resize(std::size_t(w) * h);
    result.green.resize(std::size_t(w) * h);
    result.blue.resize(std::size_t(w) * h);
    for (std::int32_t r = 0; r < h; ++r) {
        for (std::int32_t k = 0; k < w; ++k) {
            const std::size_t at = std::size_t(r) * w + k;
            // The number of patches covering the pixel: 1 at a section corner, up to 64 in the
            // interior.
            const double n = averages.GetPixel(k, r);
            image::TRGB96Pixel p = source.GetPixel(x0 + k, y0 + r);
            // Uncovered pixels keep their source values, unclamped.
            if (n > 0) {
                const image::TYUV96Pixel yuv{static_cast<float>(red_weights.GetPixel(k, r) / n),
                                             static_cast<float>(green_weights.GetPixel(k, r) / n),
                                             static_cast<float>(blue_weights.GetPixel(k, r) / n)};
                auto clamp = [](double v) {
                    return std::max(std::min(static_cast<float>(v), 1.0f), 0.0f);
                };
                p = {clamp(image::YuvRed(yuv)), clamp(image::YuvGreen(yuv)),
                     clamp(image::YuvBlue(yuv))};
            }
            result.red[at] = p.Red;
            result.green[at] = p.Green;
            result.blue[at] = p.Blue;
        }
    }
    return result;
}

}  // namespace corvex::denoise::testing
