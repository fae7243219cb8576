// The 24-bit preview picture of an RGB container, shared by the multiscale engines.
//
// Each channel is held at most 1.0, then at least 0.0 (a NaN shows as 0), multiplied by
// 255.0f in float and rounded to the nearest byte, halves to even.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"

namespace corvex::tessel {

inline std::uint8_t PreviewByte(float channel) {
    float f = channel > 1.0f ? 1.0f : channel;
    f = f > 0.0f ? f : 0.0f;
    f = f * 255.0f;
    // Adding and removing 2^23 rounds a float in [0, 2^23) to an integer, halves to even.
    constexpr float kRoundingShift = 8388608.0f;
    return static_cast<std::uint8_t>(
        static_cast<std::int32_t>((f + kRoundingShift) - kRoundingShift));
}

// Writes `count` pixels of the three channel rows as blue, green, red bytes into `out`.
void PreviewBitmapRow(const float* red, const float* green, const float* blue, std::int32_t count,
                      std::uint8_t* out);

// The picture of the whole container, drawn into `bitmap`, which is made anew only when its
// size differs from the container's (so a repeated preview allocates nothing).
void MakePreviewBitmap(const image::TDataContainerRGB& container, image::Bitmap24& bitmap);

// The same as a new bitmap.
image::Bitmap24 MakePreviewBitmap(const image::TDataContainerRGB& container);

}  // namespace corvex::tessel
