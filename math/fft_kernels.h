// The kernels of the built-in transform, compiled once per instruction set and picked at
// run time for the processor at hand (the widest of AVX-512, AVX2 + FMA and the x86-64
// baseline it supports).
#pragma once

#include "math/fft_plan_view.h"

namespace corvex::math::detail {

// Transforms of one block use a batch of this many lanes (row pairs or columns); a column
// block holds up to kFftColumnLanes columns (two batches side by side).
inline constexpr int kFftLanes = 16;
inline constexpr int kFftColumnLanes = 2 * kFftLanes;
// Row pairs of a narrow batch, used when a plane has too few rows to give every thread a
// wide batch (long rows of short planes): fewer idle lanes and a smaller work area.
inline constexpr int kFftNarrowLanes = 4;

enum FftColumnsMode : int {
    kColumnsForward = 0,
    kColumnsForwardMirror = 1,
    kColumnsInverse = 2,
    kColumnsInverseHermitian = 3,
};

struct FftKernelTable {
    const char* name;
    // Columns x0 .. x0 + count - 1 (count <= kFftColumnLanes) of the planes (row stride w),
    // each of length plan.n, in place, by `mode`: kColumnsForward; kColumnsForwardMirror
    // (columns up to w / 2 of a real plane's row spectra; the columns above w / 2 are
    // filled from the conjugate symmetry too); kColumnsInverse (unnormalised);
    // kColumnsInverseHermitian (unnormalised inverse of F[u, v] + conj F[w - u, h - v],
    // columns up to w / 2).
    void (*columns)(const FftPlanView& plan, float* re, float* im, Idx w, Idx x0, int count,
                    int mode, float* ws);
    // Forward transform of the real rows 2 * first_pair .. 2 * first_pair + 2 * kFftLanes - 1
    // (those below `height`) of the real plane, each of length plan.n; writes columns
    // 0 .. n / 2 of both planes.
    void (*forward_real_rows)(const FftPlanView& plan, float* re, float* im, Idx height,
                              Idx first_pair, float* ws);
    // Real part of the unnormalised inverse of the same rows, times `scale`, into the real
    // plane. With `half_input` only columns 0 .. n / 2 are read (Hermitian rows).
    void (*inverse_real_rows)(const FftPlanView& plan, float* re, float* im, Idx height,
                              Idx first_pair, bool half_input, float scale, float* ws);
    // The same two for kFftNarrowLanes row pairs (rows 2 * first_pair ..
    // 2 * first_pair + 2 * kFftNarrowLanes - 1); the numbers are the same.
    void (*forward_real_rows_narrow)(const FftPlanView& plan, float* re, float* im, Idx height,
                                     Idx first_pair, float* ws);
    void (*inverse_real_rows_narrow)(const FftPlanView& plan, float* re, float* im, Idx height,
                                     Idx first_pair, bool half_input, float scale, float* ws);
};

// Floats of work space one block of rows of length plan.n, or of columns of that length,
// needs (aligned to 64 bytes).
inline Idx FftRowBlockFloats(const FftPlanView& plan) {
    return Idx{2} * plan.n * kFftLanes + static_cast<Idx>(FftScratchFloats(plan, kFftLanes));
}
inline Idx FftColumnBlockFloats(const FftPlanView& plan) {
    return Idx{2} * plan.n * kFftColumnLanes + static_cast<Idx>(FftScratchFloats(plan, kFftLanes));
}

// The table for this processor (decided once).
const FftKernelTable& ActiveFftKernels();
// Makes `table` the active one until called again with nullptr (tests and benchmarks).
void OverrideFftKernels(const FftKernelTable* table);
// The baseline table, and the others when the processor runs them (else nullptr); for tests
// and benchmarks that compare instruction sets.
const FftKernelTable* FftKernelsFor(const char* name);

// Unnormalised forward transform of one sequence in place; `work` holds
// FftScratchFloats(plan, 1) floats.
void FftSingle(const FftPlanView& plan, float* re, float* im, float* work);

}  // namespace corvex::math::detail
