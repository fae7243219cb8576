// The inner loop of the multiscale blur, compiled for several instruction sets and picked at
// run time for the processor (AVX-512, AVX2 or SSE2).
//
// out[i] = (sum over j of rows[j][i] * taps[j]) * inv for i < count: a float sum that starts
// at 0 and adds the products in tap order, each product and each sum rounded to float (no
// fused multiply-add). Vectorising across neighbouring outputs keeps that order, so every
// instruction set gives the same bits.
#pragma once

#include <cstdint>

namespace corvex::tessel::detail {

void SumTaps(const float* const* rows, std::int32_t taps_count, const float* taps, float inv,
             float* out, std::int32_t count);

// The code path in use ("avx512f", "avx2" or "sse2").
const char* SumTapsInstructionSet();

// Selects a code path by name for later calls, so tests and benchmarks can compare them; null
// restores the best one. False (and no change) when the processor lacks it.
bool UseSumTapsInstructionSet(const char* name);

}  // namespace corvex::tessel::detail
