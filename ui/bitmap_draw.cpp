/*
 * Draws on 24-bit bitmaps whose scan lines store blue first, with colours passed as 0x00RRGGBB.
 * FillRect clips once and writes pixel by pixel, and FrameRect is made of four FillRect strips.
 * StretchDraw clips the target the same way and maps each target pixel back to a source pixel.
 * PixelAt reads a colour back in the same packing.
 */
#include "ui/bitmap_draw.h"

#include <algorithm>
#include <vector>

namespace corvex::ui {
namespace {

// When the rectangle lies wholly outside the target, the result can come out inverted. The drawing
// loops then run zero times.
Rect Clip(const Rect& rect, const image::Bitmap24& target) {
    return {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, target.Width()),
            std::min(rect.Bottom, target.Height())};
}

// Splits 0x00RRGGBB: 0xFF8000 gives red 255, green 128 and blue 0, and the top byte is ignored.
void Put(image::Bitmap24& target, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    target.SetPixel(x, y, static_cast<std::uint8_t>(colour >> 16),
                    static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour));
}

// Source index of target offset `offset` when `target_size` pixels show `source_size`.
std::int64_t SourceOffset(std::int64_t offset, std::int64_t target_size, std::int64_t source_size) {
    // Takes the centre of target pixel `offset` in source units and rounds it down. Showing 2
    // source pixels on 4 target pixels maps offsets 0 to 3 onto 0, 0, 1, 1. Doubling both sides
    // keeps the arithmetic in integers.
    return ((2 * offset + 1) * source_size) / (2 * target_size);
}

}  // namespace

void FillRect(image::Bitmap24& target, const Rect& rect, std::uint32_t colour) {
    const Rect clipped = Clip(rect, target);
    for (std::int32_t y = clipped.Top; y < clipped.Bottom; ++y) {
        for (std::int32_t x = clipped.Left; x < clipped.Right; ++x) Put(target, x, y, colour);
    }
}

void FrameRect(image::Bitmap24& target, const Rect& rect, std::uint32_t colour) {
    // The strips overlap at the corners, and a rectangle one pixel wide or high has two strips on
    // the same pixels.
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    FillRect(target, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, colour);
    FillRect(target, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, colour);
    FillRect(target, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, colour);
    FillRect(target, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, colour);
}

void StretchDraw(image::Bitmap24& target, const Rect& target_rect, const image::Bitmap24& source,
                 const Rect& source_rect) {
    // Sizes are computed in 64 bits, so extreme coordinates cannot overflow the subtractions or
    // the products in SourceOffset.
    const std::int64_t target_width = std::int64_t{target_rect.Right} - target_rect.Left;
    const std::int64_t target_height = std::int64_t{target_rect.Bottom} - target_rect.Top;
    const std::int64_t source_width = std::int64_t{source_rect.Right} - source_rect.Left;
    const std::int64_t source_height = std::int64_t{source_rect.Bottom} - source_rect.Top;
    if (target_width <= 0 || target_height <= 0 || source_width <= 0 || source_height <= 0) return;
    const Rect clipped = Clip(target_rect, target);
    if (clipped.Right <= clipped.Left || clipped.Bottom <= clipped.Top) return;

    // Source columns are computed once and reused for every row. Offsets are measured from
    // target_rect, not from the clipped rectangle, so clipping cuts the image without shifting it.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(clipped.Right - clipped.Left));
    for (std::int32_t x = clipped.Left; x < clipped.Right; ++x) {
        columns[static_cast<std::size_t>(x - clipped.Left)] = static_cast<std::int32_t>(
            source_rect.Left + SourceOffset(x - target_rect.Left, target_width, source_width));
    }
    for (std::int32_t y = clipped.Top; y < clipped.Bottom; ++y) {
        const std::int64_t sy =
            source_rect.Top + SourceOffset(y - target_rect.Top, target_height, source_height);
        // A source row outside the bitmap makes the whole target row black.
        const bool row_inside = sy >= 0 && sy < source.Height();
        const std::uint8_t* source_row =
            row_inside ? source.ScanLine(static_cast<std::int32_t>(sy)) : nullptr;
        std::uint8_t* out = target.ScanLine(y) + 3 * clipped.Left;
        for (const std::int32_t sx : columns) {
            if (source_row != nullptr && sx >= 0 && sx < source.Width()) {
                const std::uint8_t* in = source_row + 3 * sx;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            } else {
                out[0] = out[1] = out[2] = 0;
            }
            out += 3;
        }
    }
}

void StretchDraw(image::Bitmap24& target, const Rect& target_rect, const image::Bitmap24& source) {
    StretchDraw(target, target_rect, source, {0, 0, source.Width(), source.Height()});
}

std::uint32_t PixelAt(const image::Bitmap24& bitmap, std::int32_t x, std::int32_t y) {
    // No clipping here: x and y must lie inside the bitmap.
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

}  // namespace corvex::ui
