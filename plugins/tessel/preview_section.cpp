/*
 * Copies a window of an RGB image into a preview section, row by row and channel by channel.
 */
#include "plugins/tessel/preview_section.h"

#include <algorithm>

namespace corvex::tessel {

void CopyPreviewSection(const image::TDataContainerRGB& image, std::int32_t left, std::int32_t top,
                        image::TDataContainerRGB& section) {
    if (!image.IsValid() || !section.IsValid()) return;
    const std::int32_t width = std::min(section.Width(), image.Width());
    const std::int32_t height = std::min(section.Height(), image.Height());
    // Clamping keeps the window inside the image: with an 800-pixel-wide image, a 500-pixel
    // section and left 600, left becomes 300.
    left = std::clamp(left, 0, image.Width() - width);
    top = std::clamp(top, 0, image.Height() - height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::copy_n(image.RedScanLine(top + y) + left, width, section.RedScanLine(y));
        std::copy_n(image.GreenScanLine(top + y) + left, width, section.GreenScanLine(y));
        std::copy_n(image.BlueScanLine(top + y) + left, width, section.BlueScanLine(y));
    }
}

}  // namespace corvex::tessel
