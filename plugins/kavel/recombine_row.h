// One row of the wavelet sharpen recombination, in one pass over the planes.
//
// Per pixel, in float unless stated, with Y the luminance, L0 = Y and Lk level k:
//   dk = L(k-1) - Lk;  ek = dk * gain k + Y;  Y' = ((((e1 + e2) + e3) + e4) + e5) / 5
//   with the cap: limit = float(Y + Y * 0.33) in double; above it,
//                 Y' = float(limit + (Y' - limit) * 0.0001), the difference in float
//   R = Y' + 1.14 V, G = Y' - 0.395 U - 0.581 V, B = Y' + 2.032 U in double, kept as float,
//   each held at most 1, then at least 0 (a NaN becomes 0).
// No multiply and add are ever fused, so every build gives the same bits.
#pragma once

#include <array>
#include <cstdint>

namespace corvex::kavel {

struct RecombineInput {
    const float* luminance;
    std::array<const float*, 5> levels;
    const float* u;
    const float* v;
    std::array<float, 5> gains;
    bool suppress_halos;
};

// Writes `count` pixels of the rebuilt row into red, green and blue (which may be rows of
// the container the input planes came from, but none of the input planes).
void RecombineRow(const RecombineInput& in, std::int32_t count, float* red, float* green,
                  float* blue);

}  // namespace corvex::kavel
