// Test helpers: a host buffer of any layout and stride, random contents, and the literal
// per-pixel accessor for a layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "image/pixel_access.h"

namespace corvex::image::testing {

// Owns a zeroed byte buffer for a host image of any of the four layouts, with rows stride bytes
// apart.
struct HostImage {
    // Stride is the packed row size plus padding; for example, w 3, bits 48 and padding 1 give 3 *
    // 6 + 1 = 19. Eight spare zero bytes follow the last row.
    HostImage(std::int32_t w, std::int32_t h, std::int32_t bits, std::int32_t padding = 0)
        : width(w),
          height(h),
          bpp(bits),
          stride(w * (bits / 8) + padding),
          bytes(std::size_t(stride) * std::size_t(h) + 8, 0) {}

    void* data() { return bytes.data(); }
    bool wide() const { return bpp == 16 || bpp == 48; }
    // Only 24 and 48 count as three channels; every other depth counts as one.
    int channels() const { return (bpp == 24 || bpp == 48) ? 3 : 1; }

    // Random samples; 16-bit ones run over the host's whole scale 0..32768.
    void Randomize(std::uint32_t seed) {
        std::mt19937 rng(seed);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width * channels(); ++x) {
                if (wide()) {
                    // Modulo 32769 gives 0..32768, one above the 32767 of ScaleFor.
                    const auto v = static_cast<std::uint16_t>(rng() % 32769);
                    // memcpy writes the word in host byte order and needs no alignment, so odd
                    // strides work.
                    std::memcpy(bytes.data() + std::size_t(y) * stride + 2 * x, &v, 2);
                } else {
                    // Only each row's sample bytes are written, so padding keeps its zeros.
                    bytes[std::size_t(y) * stride + x] = static_cast<std::uint8_t>(rng());
                }
            }
        }
    }

    std::int32_t width, height, bpp, stride;
    std::vector<std::uint8_t> bytes;
};

using Getter = void (*)(const void*, std::int32_t, std::int32_t, std::uint16_t&, std::uint16_t&,
                        std::uint16_t&, std::int32_t);
using Setter = void (*)(void*, std::int32_t, std::int32_t, std::uint16_t, std::uint16_t,
                        std::uint16_t, std::int32_t);

// Any depth other than 8, 16 or 24 gets the RGB48 accessor, and the same holds in SetterFor.
inline Getter GetterFor(std::int32_t bpp) {
    switch (bpp) {
        case 8:
            return GetGray8Pixel;
        case 16:
            return GetGray16Pixel;
        case 24:
            return GetRGB24Pixel;
        default:
            return GetRGB48Pixel;
    }
}

inline Setter SetterFor(std::int32_t bpp) {
    switch (bpp) {
        case 8:
            return SetGray8Pixel;
        case 16:
            return SetGray16Pixel;
        case 24:
            return SetRGB24Pixel;
        default:
            return SetRGB48Pixel;
    }
}

// This is the full scale of a sample: 255 for 8-bit layouts, 32767 for 16-bit ones.
inline double ScaleFor(std::int32_t bpp) { return (bpp == 8 || bpp == 24) ? 255.0 : 32767.0; }

}  // namespace corvex::image::testing
