// The 8-point DCT of the denoise engine.
//
// M is the orthonormal DCT-II matrix as 32-bit floats, row k holding frequency k:
// M[k][n] = c(k) * cos(pi * (2n + 1) * k / 16), c(0) = sqrt(1/8), c(k) = 1/2 otherwise.
// The forward 1-D step is out[k] = sum over n of in[n] * M[k][n]; the inverse step is
// out[n] = sum over k of in[k] * M[k][n]. Because M is orthonormal the inverse undoes the
// forward step up to float rounding.
#pragma once

namespace corvex::denoise {

inline constexpr int kDctSize = 8;

using DctMatrix = float[kDctSize][kDctSize];

// The table, computed once in double precision and rounded to float.
const DctMatrix& DCTMatrix();

// Two-dimensional transform of an 8 by 8 block (64 floats, row by row): the 1-D step on
// every row, then on every column; float products summed in index order. `dest` and
// `source` may be the same block.
void DCT8x8(float* dest, const float* source, bool inverse);

}  // namespace corvex::denoise
