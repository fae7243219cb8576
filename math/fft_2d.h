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
#include <memory>

namespace corvex::math {

namespace detail {
struct Fft2DJob;
}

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

// The four transforms above for one plane size, with the tables and the work areas of
// that size made once: repeated transforms through one plan allocate nothing (the free
// functions make a plan per call). The numbers are those of the free functions. A plan
// runs one transform at a time; the planes are passed to each call.
class Fft2DPlan {
  public:
    // Throws std::bad_alloc when memory runs out (std::length_error as ForwardFFT1D does).
    // Zero or negative sizes give a plan whose transforms do nothing.
    Fft2DPlan(std::int32_t width, std::int32_t height);
    ~Fft2DPlan();
    Fft2DPlan(const Fft2DPlan&) = delete;
    Fft2DPlan& operator=(const Fft2DPlan&) = delete;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    void Forward(float* re, float* im);
    void Inverse(float* re, float* im);
    void ForwardReal(float* re, float* im);
    void InverseReal(float* re, float* im);

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::unique_ptr<detail::Fft2DJob> job_;  // null for empty sizes
};

}  // namespace corvex::math
