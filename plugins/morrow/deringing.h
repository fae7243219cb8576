// Ringing suppression after deconvolution: samples the solver pushed far below their value
// before it ran (dark halos beside bright detail) are pulled halfway back to the median of
// their neighbourhood before deconvolution.
#pragma once

#include <cstdint>

#include "plugins/morrow/work_plane.h"

namespace corvex::morrow {

// Median of the size x size neighbourhood of (x, y), counting only samples strictly inside
// the plane (its outermost rows and columns never contribute); for an even count the upper
// middle value; 0 when nothing counts.
float LocalMedian(const WorkPlane& plane, std::int32_t x, std::int32_t y, std::int32_t size);

// result(x, y) := LocalMedian(before, x, y, 3) where after(x, y) fell below `amount` percent
// of a positive before(x, y), else 0. All planes have one size; `result` is filled whole.
void DeringMask(WorkPlane& result, const WorkPlane& after, const WorkPlane& before, float amount);

// The replacement applied in place: after(x, y) := (mask + after) / 2 wherever the mask value
// DeringMask would give is strictly positive. Needs no mask plane.
void ApplyDering(WorkPlane& after, const WorkPlane& before, float amount);

}  // namespace corvex::morrow
