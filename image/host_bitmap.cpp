/*
 * Builds the preview bitmap from a host buffer: the bitmap is created at the requested size, then
 * a per-row fill chosen by `bpp` turns each host pixel into three display bytes. FillRows spreads
 * the rows in bands over the shared pool, so each fill must touch only the row it is given. 16-bit
 * samples go through ShowWide to drop to 8 bits.
 */
#include "image/host_bitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/parallel_for.h"

namespace corvex::image {
namespace {

// 16-bit host samples show as their top 8 of 15 bits; 32768 (the host's full scale) is
// limited to 255 like 32767.
std::uint8_t ShowWide(const std::uint8_t* word) {
    std::uint16_t v;
    std::memcpy(&v, word, sizeof v);  // rows need not be word-aligned
    // Words above the host's full scale are limited as well, e.g. 65535 shifts to 511 and shows as
    // 255.
    return static_cast<std::uint8_t>(std::min(v >> 7, 255));
}

// Calls fill(host row, bitmap row, width) for every row, in bands over the shared pool.
template <typename Fill>
void FillRows(Bitmap24& bitmap, const void* data, std::int32_t stride, Fill fill) {
    const std::int32_t w = bitmap.Width();
    ParallelForRows(bitmap.Height(), kRowTaskPixels, w, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t r = begin; r < end; ++r) {
            const auto row = static_cast<std::int32_t>(r);
            // The row offset is widened to ptrdiff_t first; row 40000 with stride 60000 is
            // 2,400,000,000 bytes, past the int32 range.
            fill(static_cast<const std::uint8_t*>(data) + std::ptrdiff_t{row} * stride,
                 bitmap.ScanLine(row), w);
        }
    });
}

}  // namespace

Bitmap24 CreateBitmapFromImage(const void* data, std::int32_t width, std::int32_t height,
                               std::int32_t bpp, std::int32_t stride) {
    Bitmap24 bitmap(width, height);
    // A null buffer or empty bitmap returns the bitmap as constructed, with no fill.
    if (data == nullptr || bitmap.Empty()) return bitmap;
    switch (bpp) {
        case 24:
            FillRows(bitmap, data, stride, [](const std::uint8_t* src, std::uint8_t* dst, int w) {
                for (int k = 0; k < w; ++k, src += 3, dst += 3) {
                    // Byte order within each pixel is reversed: host byte 2 goes to bitmap byte 0.
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            });
            break;
        case 48:
            FillRows(bitmap, data, stride, [](const std::uint8_t* src, std::uint8_t* dst, int w) {
                for (int k = 0; k < w; ++k, src += 6, dst += 3) {
                    // The same reversal on words: the word at byte offset 4 fills bitmap byte 0.
                    dst[0] = ShowWide(src + 4);
                    dst[1] = ShowWide(src + 2);
                    dst[2] = ShowWide(src);
                }
            });
            break;
        case 8:
            FillRows(bitmap, data, stride, [](const std::uint8_t* src, std::uint8_t* dst, int w) {
                for (int k = 0; k < w; ++k, ++src, dst += 3) dst[0] = dst[1] = dst[2] = *src;
            });
            break;
        case 16:
            FillRows(bitmap, data, stride, [](const std::uint8_t* src, std::uint8_t* dst, int w) {
                for (int k = 0; k < w; ++k, src += 2, dst += 3) {
                    dst[0] = dst[1] = dst[2] = ShowWide(src);
                }
            });
            break;
        default:
            break;
    }
    return bitmap;
}

}  // namespace corvex::image
