// The 3 x 3 box blur of the wavelet sharpen levels, fused into one pass over bands of rows.
//
// Per output sample, with indices held inside the plane (edge samples repeated):
//   h(x, y)   = ((in(x - 1, y) + in(x, y)) + in(x + 1, y)) / 3.0f
//   out(x, y) = ((h(x, y - 1) + h(x, y)) + h(x, y + 1)) / 3.0f
// every sum and quotient rounded to float. This is the mean TBlurDataContainer::BoxBlur(1)
// computes, without its running sums: those carry their float rounding along a row or
// column, these start afresh at every sample, so the two agree to a few float roundings
// of the sum.
//
// A band keeps the three horizontal means it needs in a small window of rows on the stack,
// tile by tile along the row, so the plane is read and written once. Bands run on the
// shared pool.
#pragma once

#include <cstdint>

#include "image/job_sink.h"

namespace corvex::kavel {

// Blurs the width x height plane `src` (rows without padding) into `dst`, which must not
// overlap it. When `stop` is given, its Terminated() is checked between tiles (from several
// threads at once); once it answers true the bands stop, `dst` is left partly written and
// the function returns false. Returns true when the whole plane was blurred.
bool BoxBlur3(const float* src, float* dst, std::int32_t width, std::int32_t height,
              const JobSink* stop);

namespace detail {

// out[i] = h(x0 + i) of `row` (width samples) for i < count.
void HorizontalMeans(const float* row, std::int32_t width, std::int32_t x0, std::int32_t count,
                     float* out);
// out[i] = ((above[i] + centre[i]) + below[i]) / 3.0f for i < count.
void VerticalMeans(const float* above, const float* centre, const float* below, std::int32_t count,
                   float* out);

}  // namespace detail

}  // namespace corvex::kavel
