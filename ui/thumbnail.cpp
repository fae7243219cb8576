/*
 * Builds the navigator's thumbnail: derives a size from the source's aspect ratio and the
 * requested height, caps it at 240 columns, fills the requested area with the colour, then
 * stretches the source over the whole new bitmap.
 */
#include "ui/thumbnail.h"

#include <algorithm>
#include <cmath>

#include "ui/bitmap_draw.h"

namespace corvex::ui {

image::Bitmap24 MakeThumbnail(const image::Bitmap24& source, std::int32_t fill_width,
                              std::int32_t height, std::uint32_t colour) {
    constexpr double kMaxWidth = 240;
    double w = 1;
    double h = std::max(height, 1);
    if (!source.Empty()) {
        const double ratio = static_cast<double>(source.Width()) / source.Height();
        // The width comes from `height`, not from `h`. Example: a 400 by 100 source at height 100
        // gives w = 400; the cap gives factor 0.6, so the thumbnail is 240 by 60.
        w = std::nearbyint(ratio * height);
        if (w > kMaxWidth) {
            const double factor = kMaxWidth / w;
            w = kMaxWidth;
            h = std::nearbyint(height * factor);
        }
    }
    // The floor of 1 also covers a zero or negative height.
    image::Bitmap24 thumbnail(static_cast<std::int32_t>(std::max(w, 1.0)),
                              static_cast<std::int32_t>(std::max(h, 1.0)));
    FillRect(thumbnail, {0, 0, fill_width, height}, colour);
    if (!source.Empty())
        StretchDraw(thumbnail, {0, 0, thumbnail.Width(), thumbnail.Height()}, source);
    return thumbnail;
}

}  // namespace corvex::ui
