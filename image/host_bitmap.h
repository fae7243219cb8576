// The display copy of a host buffer: a 24-bit bitmap the preview window shows as the
// original image.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"

namespace corvex::image {

// Returns a `width` x `height` bitmap of the host buffer `data` (row r starts r * `stride`
// bytes after `data`). 8-bit samples are copied; 16-bit samples are shifted right by 7 and
// limited to 255 (so 32768 and 32767 both show as 255); grey is repeated into blue, green
// and red. An unknown `bpp` gives a black bitmap of the right size.
Bitmap24 CreateBitmapFromImage(const void* data, std::int32_t width, std::int32_t height,
                               std::int32_t bpp, std::int32_t stride);

}  // namespace corvex::image
