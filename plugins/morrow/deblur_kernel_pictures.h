// Pictures of the deblur kernels for the dialog: small square grey 24-bit bitmaps, black
// background, white at the kernel's peak.
#pragma once

#include <cstdint>
#include <optional>

#include "image/bitmap24.h"

namespace corvex::morrow {

// The parametric kernel on n x n pixels, n = round(5 * sigma) + 1 raised to odd, so the
// picture spans about 2.5 * sigma either side of its centre at every size.
image::Bitmap24 CreateParametricPSFBitmap(float sigma, float aspect_ratio, float rotation,
                                          float kurtosis);

// The motion-blur line of `length` at `angle` on n x n pixels (n = the whole length, at
// least 5, raised to odd, plus 2), the anti-aliased edge brightened by 1.5. Empty when
// the picture cannot be made.
std::optional<image::Bitmap24> CreateMotionBlurPSFBitmap(float length, float angle);

// Blends an anti-aliased line of `colour` (red in bits 0-7, green 8-15, blue 16-23) into
// `canvas`: each touched pixel's bytes become round(old * (1 - c) + colour * c) for the
// coverage c. Pixels off the canvas are skipped.
void DrawAntialiasedCanvasLine(image::Bitmap24& canvas, double x0, double y0, double x1,
                               double y1, std::uint32_t colour);

}  // namespace corvex::morrow
