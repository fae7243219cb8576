// Drawing on 24-bit bitmaps, as the dialog windows' canvases do. Rectangles are
// (left, top, right, bottom) with right and bottom exclusive, and are clipped to the
// target, so drawing partly or wholly outside a bitmap is safe.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "ui/rect.h"

namespace corvex::ui {

// 0x00RRGGBB
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0xFF0000;

void FillRect(image::Bitmap24& target, const Rect& rect, std::uint32_t colour);

// A one-pixel outline along the inside of `rect`, without fill.
void FrameRect(image::Bitmap24& target, const Rect& rect, std::uint32_t colour);

// Copies `source_rect` of `source` scaled onto `target_rect` of `target` by nearest
// neighbour: target pixel x takes source column
// source_rect.Left + floor((x - target_rect.Left + 0.5) * source width / target width).
// Source pixels outside `source` read as black. Empty rectangles draw nothing.
void StretchDraw(image::Bitmap24& target, const Rect& target_rect, const image::Bitmap24& source,
                 const Rect& source_rect);

// The whole of `source` scaled onto `target_rect`.
void StretchDraw(image::Bitmap24& target, const Rect& target_rect, const image::Bitmap24& source);

// Colour of a pixel as 0x00RRGGBB (tests and icons).
std::uint32_t PixelAt(const image::Bitmap24& bitmap, std::int32_t x, std::int32_t y);

}  // namespace corvex::ui
