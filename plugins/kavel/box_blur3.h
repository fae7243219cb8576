// The 3 x 3 box blur of the wavelet sharpen levels, fast and with the exact numbers of
// TBlurDataContainer::BoxBlur(1).
//
// Both passes keep the running sums of that blur, rounded to float after every step, so
// each sum carries its rounding along its whole row or column: along a row,
//   sum = (in(0) + in(0)) + in(1)   (edge samples repeated)
//   for x = 0 .. width-1:  out(x) = sum / 3;  sum = sum + in(min(x + 2, width - 1));
//                          sum = sum - in(max(x - 1, 0))
// then the same down every column of the row-blurred plane. A float sum of two floats equals
// their double sum rounded to float, and so does the quotient, so these float operations
// give the bits of the double-evaluated running sums.
//
// The row pass runs 8 rows side by side; the column pass runs strips of
// adjacent columns, row after row. Rows and strips are spread over the shared pool; the
// result does not depend on the number of threads.
#pragma once

#include <cstdint>

#include "image/job_sink.h"

namespace corvex::kavel {

// Blurs the width x height plane `src` (rows without padding) into `dst` through the work
// plane `temp` of the same size; `dst` may be `src`, `temp` must differ from both. When
// `stop` is given, its Terminated() is checked between blocks of rows and strips of columns
// (from several threads at once); once it answers true the passes stop, `dst` is left partly
// written and the function returns false. Returns true when the whole plane was blurred.
bool BoxBlur3(const float* src, float* dst, float* temp, std::int32_t width, std::int32_t height,
              const JobSink* stop);

// The pieces of the blur, for callers that stream rows through it (the same bits):
// the running means along `rows` rows of `width` samples (each `out` row differs from every
// `in` row);
void RowMeans3(const float* const* in, float* const* out, std::int32_t rows, std::int32_t width);
// the column sums before the first output row, from the first two rows (the same row twice
// for a plane one row high);
void StartColumnSums(const float* first, const float* second, float* sums, std::int32_t count);
// one output row: out = sums / 3, then sums + add - sub, with add and sub the rows
// min(y + 2, height - 1) and max(y - 1, 0) for output row y.
void ColumnMeansStep(float* sums, float* out, const float* add, const float* sub,
                     std::int32_t count);

}  // namespace corvex::kavel
