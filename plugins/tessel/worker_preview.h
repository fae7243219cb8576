// Showing a dialog worker's finished preview picture in the dialog's preview window.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/bitmap24.h"
#include "ui/preview_form.h"
#include "ui/rect.h"

namespace corvex::tessel {

// Takes the worker's waiting picture into `picture` (the dialog's buffer, swapped with the
// worker's) and copies it over the preview's processed picture, when it was made for
// `section` and the preview still shows that section. The picture covers the image's part
// of the section: with an image smaller than the preview it sits at the top-left corner
// and the rest of the preview stays as drawn.
template <class Worker>
void ShowWorkerPicture(Worker& worker, const ui::Rect& section, image::Bitmap24& picture,
                       ui::TfrmPreview& preview) {
    if (!worker.TakePreviewBitmap(picture)) return;
    // A result for a section the user has since moved away from is not shown.
    if (!(preview.FImageSection == section)) return;
    image::Bitmap24& after = preview.FAfterBMP;
    const std::int32_t width = std::min(picture.Width(), after.Width());
    const std::int32_t height = std::min(picture.Height(), after.Height());
    for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(after.ScanLine(y), picture.ScanLine(y), std::size_t(width) * 3);
    }
    preview.UpdateProcessedImage();
}

}  // namespace corvex::tessel
