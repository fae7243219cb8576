// Two-dimensional transforms of float planes of any size, stored as two separate
// row-major planes (real parts and imaginary parts, sample (x, y) at y * width + x).
//
// Rows are transformed in batches of row pairs (two real rows share one complex
// transform), columns in blocks of adjacent columns; both passes are spread over the
// shared thread pool. Every function allocates all it needs before it touches the
// planes, so a failure (std::bad_alloc) leaves the planes as they were. Zero or negative
// sizes do nothing.
#pragma once

#include <cstdint>

namespace corvex::math {

// Unnormalised forward transform of the real plane `re` (the content of `im` is ignored):
// afterwards (re, im) hold F[u, v] = sum_y sum_x f[x, y] exp(-2 pi i (u x / w + v y / h))
// at index v * w + u, zero frequency at (0, 0).
void ForwardFFT2D(float* re, float* im, std::int32_t width, std::int32_t height);

// Real part of the inverse transform of (re, im), scaled by 1 / (w h), into `re`; `im` is
// left holding intermediates. InverseFFT2D after ForwardFFT2D gives back the plane.
void InverseFFT2D(float* re, float* im, std::int32_t width, std::int32_t height);

// The same numbers for real input at half the work: ForwardRealFFT2D writes only columns
// u = 0 .. width / 2 of the spectrum (the others follow from F[w - u, h - v] =
// conj F[u, v]); InverseRealFFT2D reads only those columns, takes the spectrum to have
// that symmetry (as products and sums of spectra of real planes do) and writes the real
// plane. Columns above width / 2 of both planes are scratch.
void ForwardRealFFT2D(float* re, float* im, std::int32_t width, std::int32_t height);
void InverseRealFFT2D(float* re, float* im, std::int32_t width, std::int32_t height);

// Writes columns above width / 2 from columns 1 .. (width - 1) / 2 by the symmetry of a real
// plane's spectrum, F[u, v] = conj F[w - u, (h - v) mod h]: a half spectrum becomes full.
void FillConjugateHalf2D(float* re, float* im, std::int32_t width, std::int32_t height);

}  // namespace corvex::math
