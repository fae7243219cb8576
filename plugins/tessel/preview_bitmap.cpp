/*
 * Turns an RGB float container into an interleaved 24-bit bitmap one row at a time through
 * PreviewBitmapRow, with ranges of rows drawn as independent tasks; the overload that returns a
 * bitmap only fills a fresh one.
 */
#include "plugins/tessel/preview_bitmap.h"

#include "platform/parallel_for.h"

namespace corvex::tessel {

void PreviewBitmapRow(const float* red, const float* green, const float* blue, std::int32_t count,
                      std::uint8_t* out) {
    for (std::int32_t x = 0; x < count; ++x) {
        // Bytes go blue, green, red, so pixel x starts at byte 3x; a channel of 0.5 becomes 127.5
        // and rounds to 128.
        out[3 * x + 0] = PreviewByte(blue[x]);
        out[3 * x + 1] = PreviewByte(green[x]);
        out[3 * x + 2] = PreviewByte(red[x]);
    }
}

void MakePreviewBitmap(const image::TDataContainerRGB& container, image::Bitmap24& bitmap) {
    const std::int32_t width = container.Width();
    const std::int32_t height = container.Height();
    if (bitmap.Width() != width || bitmap.Height() != height) {
        bitmap = image::Bitmap24(width, height);
    }
    // The bitmap already has the container's size here, even when there are no planes to draw.
    if (!container.IsValid()) return;
    ParallelForRows(height, kRowTaskPixels, width, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            PreviewBitmapRow(container.RedScanLine(row), container.GreenScanLine(row),
                             container.BlueScanLine(row), width, bitmap.ScanLine(row));
        }
    });
}

image::Bitmap24 MakePreviewBitmap(const image::TDataContainerRGB& container) {
    image::Bitmap24 bitmap;
    MakePreviewBitmap(container, bitmap);
    return bitmap;
}

}  // namespace corvex::tessel
