#include "image/host_bitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace corvex::image {
namespace {

// 16-bit host samples show as their top 8 of 15 bits; 32768 (the host's full scale) is
// limited to 255 like 32767.
std::uint8_t ShowWide(const std::uint8_t* word) {
    std::uint16_t v;
    std::memcpy(&v, word, sizeof v);  // rows need not be word-aligned
    return static_cast<std::uint8_t>(std::min(v >> 7, 255));
}

}  // namespace

Bitmap24 CreateBitmapFromImage(const void* data, std::int32_t width, std::int32_t height,
                               std::int32_t bpp, std::int32_t stride) {
    Bitmap24 bitmap(width, height);
    if (data == nullptr || bitmap.Empty()) return bitmap;
    const std::int32_t w = bitmap.Width();
    for (std::int32_t r = 0; r < bitmap.Height(); ++r) {
        const auto* src = static_cast<const std::uint8_t*>(data) + std::ptrdiff_t{r} * stride;
        std::uint8_t* dst = bitmap.ScanLine(r);
        switch (bpp) {
            case 24:
                for (std::int32_t k = 0; k < w; ++k, src += 3, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
                break;
            case 48:
                for (std::int32_t k = 0; k < w; ++k, src += 6, dst += 3) {
                    dst[0] = ShowWide(src + 4);
                    dst[1] = ShowWide(src + 2);
                    dst[2] = ShowWide(src);
                }
                break;
            case 8:
                for (std::int32_t k = 0; k < w; ++k, ++src, dst += 3) {
                    dst[0] = dst[1] = dst[2] = *src;
                }
                break;
            case 16:
                for (std::int32_t k = 0; k < w; ++k, src += 2, dst += 3) {
                    dst[0] = dst[1] = dst[2] = ShowWide(src);
                }
                break;
            default:
                return bitmap;
        }
    }
    return bitmap;
}

}  // namespace corvex::image
