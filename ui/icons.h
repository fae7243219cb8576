// The framework's own pictures, drawn in code so every backend shows the same: the
// preview window's before/after and navigator icons at 16, 24 and 32 pixels, and the
// About box logo.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"

namespace corvex::ui {

// Icon size for a monitor DPI: scale = dpi * 100 / 9600 as a 32-bit float; up to 1.0
// gives 16, below 1.75 gives 24, from 1.75 on 32.
std::int32_t IconSizeForDpi(std::int32_t dpi);

// Square icons of `size` pixels on `background` (0x00RRGGBB).
image::Bitmap24 BeforeAfterIcon(std::int32_t size, std::uint32_t background);
image::Bitmap24 NavigatorIcon(std::int32_t size, std::uint32_t background);

// The About box logo, `size` by `size` pixels: a white card with a thin grey edge.
image::Bitmap24 AboutLogo(std::int32_t size);

}  // namespace corvex::ui
