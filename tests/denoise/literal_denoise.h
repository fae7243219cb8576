// The denoise engine written out literally, patch by patch: every patch read pixel by
// pixel from the container, transformed with DCT8x8, thresholded, transformed back and
// added to four accumulator planes, one channel row after another, on one thread. The
// engine's fast paths are compared against it.
#pragma once

#include <cstdint>
#include <vector>

#include "image/data_container_rgb.h"

namespace corvex::denoise::testing {

struct LiteralResult {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> red, green, blue;  // reconstructed section, rows `width` apart
};

// Denoises the section (x0, y0)-(x1, y1), right and bottom exclusive, on its own. Pixels
// that no patch covers keep their values.
LiteralResult LiteralDenoise(const image::TDataContainerRGB& source, std::int32_t x0,
                             std::int32_t y0, std::int32_t x1, std::int32_t y1, float sigma,
                             float chroma_sigma);

}  // namespace corvex::denoise::testing
