// The separable convolution of the multiscale engines: every row of a float plane, then
// every column of the row-blurred plane, with edge samples repeated.
//
// Arithmetic, per output sample, in both passes (the result does not depend on the number
// of threads or on the instruction set):
//   s = 0.0f; for j = 0 .. n-1 (offset k = j - n div 2, ascending):
//       s = s + in[clamp(i + k, 0, len - 1)] * taps[j]      (product and sum each in float)
//   out = s * inv, with inv = 1.0f / kernel_sum computed once in float.
// No fused multiply-add is ever used. This is the shared separable convolution
// (math/blur_separable.h) with the engines' own inverse of the kernel sum.
#pragma once

#include <cstdint>
#include <span>

#include "image/job_sink.h"

namespace corvex::tessel {

// Blurs the width x height plane `src` (rows without padding) into `dst` through the
// caller's work plane `temp` of the same size. `dst` may be `src` (an in-place blur);
// `temp` must differ from both. `taps` has an odd count up to 31 (std::invalid_argument
// otherwise).
//
// When `stop` is given, its Terminated() is checked before each row is blurred
// horizontally and before each output row (from several threads at once); once it answers
// true the passes stop, `dst` is left partly written and the function returns false.
// Returns true when the whole plane was blurred. Rows and columns run on the shared pool.
bool BlurPlane(const float* src, float* dst, float* temp, std::int32_t width, std::int32_t height,
               std::span<const float> taps, float kernel_sum, const JobSink* stop);

}  // namespace corvex::tessel
