// The separation kernels of the multiscale engines: odd-length, unnormalised, centre tap 1.
//
// Tap j of an n-tap kernel belongs to offset d = j - n div 2. The four shapes are kept
// exactly as the engines have always built them, including two that differ from their
// textbook namesakes: the Exponential divides |d| by the width twice, exp(-|d| / w^2), and
// the Lorentzian squares d^2 / w, so it falls off with d^4. Changing either would change
// every picture made with them.
#pragma once

#include <cstdint>
#include <vector>

namespace corvex::tessel {

// Kernel shapes, in the order of the "Separation Filter" list.
enum class TTSLFilter : std::uint8_t {
    TSL_GAUSSIAN = 0,
    TSL_EXPONENTIAL = 1,
    TSL_LORENTZIAN = 2,
    TSL_CAUCHY = 3,
};

// Fills `kernel` with `n` taps of width `w` and returns their sum, accumulated in float in
// tap order from 0 (the blur divides by it). Per tap, with d an integer offset:
//   Gaussian     exp(-d^2 / (w * w * 2)), quotient and exponential in double;
//   Exponential  a = |d| / w, then (0 - a) / w, both in float; exponential in double;
//   Lorentzian   1 / (1 + (d^2 / w)^2), all in float;
//   Cauchy       w * (w / (d^2 + w^2)), in double;
// every tap stored as float.
float BuildKernel(std::vector<float>& kernel, std::int32_t n, float w, TTSLFilter filter);

}  // namespace corvex::tessel
