// TBlurDataContainer: a float plane that can blur itself in place.
//
// BoxBlur is the plain running-sum box filter, one row or column at a time. The wavelet
// sharpen engine builds its levels with the vectorised, threaded version in box_blur3.h,
// which gives the same bits for radius 1.
#pragma once

#include <cstdint>

#include "image/data_container.h"

namespace corvex::kavel {

class TBlurDataContainer : public image::TDataContainer {
  public:
    TBlurDataContainer(std::int32_t width, std::int32_t height, bool complex_data = false)
        : image::TDataContainer(width, height, complex_data) {}

    // Replaces the plane by the mean of each (2r + 1) x (2r + 1) neighbourhood, edge pixels
    // repeated: a horizontal pass into a work plane, then a vertical pass back. Each pass
    // keeps a running sum per row or column: it starts as the sum of the window around
    // the first sample, then each step adds the sample entering the window and removes the
    // one leaving it. Sums and the division by n are done in double and kept as float after
    // every step. Does nothing without a plane or with a negative radius. Returns 0. Throws
    // std::bad_alloc when the work plane cannot be allocated.
    std::int32_t BoxBlur(std::int32_t radius);

    // Leaves the plane as it is. Returns 0.
    std::int32_t GaussianBlur() { return 0; }
};

}  // namespace corvex::kavel
