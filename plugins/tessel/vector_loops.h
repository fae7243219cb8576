// The inner loops of the multiscale engines, compiled for several instruction sets
// (vector_loops_<set>.cpp, from vector_loops_body.h) and picked at run time.
//
// Each loop vectorises across neighbouring outputs and keeps every output's float and
// double operations, and their order, exactly as written, with no fused multiply-add, so
// every instruction set gives the same bits.
#pragma once

#include <cstdint>

namespace corvex::tessel::detail {

// One span of the Multiscale Sharpen recombination; see RecombineSpan in the body.
struct RecombineInput {
    const float* luminance;
    const float* layers[5];
    const float* red;
    const float* green;
    const float* blue;
    float gains[5];
    float halo;  // Halo / 100
};
// At most kRecombineSpan pixels per call.
inline constexpr std::int32_t kRecombineSpan = 256;
void RecombineSpan(const RecombineInput& in, std::int32_t count, float* out_red, float* out_green,
                   float* out_blue);

}  // namespace corvex::tessel::detail
