// Periodic border extension of a plane before frequency-domain deconvolution.
//
// The solvers convolve circularly, so the plane's left edge would blur into its right edge
// and its top into its bottom. PadPlane surrounds the image with borders that blend the
// image's last rows (columns) into its first ones and are smoothed along the border, so the
// extended plane read periodically has no jump anywhere.
#pragma once

#include <cstdint>

#include "plugins/morrow/work_plane.h"

namespace corvex::morrow {

// Sizes of the extension of a width x height plane: m rows (columns) copied from the
// opposite edge (1, or 0 for planes narrower or shorter than 3), px and py extra columns
// and rows (even), and the image's offset (ox, oy) in the extended plane.
struct PadGeometry {
    std::int32_t m = 0;
    std::int32_t px = 0;
    std::int32_t py = 0;
    std::int32_t ox = 0;
    std::int32_t oy = 0;
};
PadGeometry PadPlaneGeometry(std::int32_t width, std::int32_t height);

// A width x height plane whose sample (i, j) is source(i + left, j + top) inside the source
// and 0 outside it; left and top may be negative.
WorkPlane CropRegion(const float* source, std::int32_t source_width, std::int32_t source_height,
                     std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

// The extended plane, (width + px) x (height + py), the image at (ox, oy) unchanged.
// Planes narrower or shorter than 3 blend their border from the image's last row (column)
// to its first, reading nothing outside the plane.
WorkPlane PadPlane(const float* source, std::int32_t width, std::int32_t height,
                   PadGeometry* geometry);

}  // namespace corvex::morrow
