// The part of the image a multiscale preview works on.
//
// A preview processes the image area of the section alone, at most 500 by 500 pixels:
// with a smaller image the section container is only as large as the image, so nothing
// outside the image (black) can bleed into its right and bottom edges through the blurs.
#pragma once

#include <cstdint>

#include "image/data_container_rgb.h"
#include "image/rect.h"

namespace corvex::tessel {

using image::kPreviewSize;

// Width or height of the preview section of an image side `image_size` pixels long.
inline std::int32_t PreviewSectionSize(std::int32_t image_size) {
    return image_size < kPreviewSize ? image_size : kPreviewSize;
}

// Copies the pixels of `image` from (left, top) on into `section`, which covers Width() x
// Height() of them. The origin is moved back into the image where the section would
// reach past its right or bottom edge, so nothing outside the image is read.
void CopyPreviewSection(const image::TDataContainerRGB& image, std::int32_t left, std::int32_t top,
                        image::TDataContainerRGB& section);

}  // namespace corvex::tessel
