// The navigator's thumbnail of the whole image.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"

namespace corvex::ui {

// A new bitmap showing `source` scaled to `height` rows with its aspect ratio kept, but
// never wider than 240 pixels (then fewer rows): width = round(width / height * height
// rows), halves to even. The area (0, 0)-(fill_width, height) is first filled with
// `colour` (0x00RRGGBB), then the source is drawn scaled over the whole bitmap. Never
// smaller than 1 by 1, so very thin or empty sources still give a usable thumbnail.
image::Bitmap24 MakeThumbnail(const image::Bitmap24& source, std::int32_t fill_width,
                              std::int32_t height, std::uint32_t colour);

}  // namespace corvex::ui
