// The bodies of the vector loops, included once per instruction set by
// vector_loops_<set>.cpp, which sets its target first. VECTOR_LOOPS_SUFFIX names the set.
#include <cstdint>
#include <cstring>

#include "plugins/tessel/vector_loops.h"

#define VECTOR_LOOPS_CAT2(a, b) a##b
#define VECTOR_LOOPS_CAT(a, b) VECTOR_LOOPS_CAT2(a, b)
#define VECTOR_LOOPS_NAME(name) VECTOR_LOOPS_CAT(name, VECTOR_LOOPS_SUFFIX)

namespace corvex::tessel::detail {

// Per pixel: the five detail values (luminance minus layer) weighted and added in float,
// left to right, to the luminance; brightening beyond the limit float(Y + Y * 0.15) (double)
// keeps only the halo share of its excess, in float; the chrominance of the input pixel
// (double, kept as float) and the inverse matrix (double, kept as float) rebuild the pixel,
// and each channel is held at most 1, then at least 0 (a NaN becomes 0).
void VECTOR_LOOPS_NAME(RecombineSpan)(const RecombineInput& in, std::int32_t count,
                                      float* __restrict out_red, float* __restrict out_green,
                                      float* __restrict out_blue) {
    const float* __restrict lum = in.luminance;
    const float* __restrict l1 = in.layers[0];
    const float* __restrict l2 = in.layers[1];
    const float* __restrict l3 = in.layers[2];
    const float* __restrict l4 = in.layers[3];
    const float* __restrict l5 = in.layers[4];
    const float* __restrict r = in.red;
    const float* __restrict g = in.green;
    const float* __restrict b = in.blue;
    const float g1 = in.gains[0], g2 = in.gains[1], g3 = in.gains[2], g4 = in.gains[3],
                g5 = in.gains[4], halo = in.halo;
    auto held = [](double channel) {
        float f = static_cast<float>(channel);
        f = f > 1.0f ? 1.0f : f;
        return f >= 0.0f ? f : 0.0f;
    };
    for (std::int32_t x = 0; x < count; ++x) {
        const float y = lum[x];
        float s = (y - l1[x]) * g1;
        s = s + (y - l2[x]) * g2;
        s = s + (y - l3[x]) * g3;
        s = s + (y - l4[x]) * g4;
        s = s + (y - l5[x]) * g5;
        const float yn = s + y;
        const float limit = static_cast<float>(double{y} + double{y} * 0.15);
        const float limited = yn > limit ? limit + (yn - limit) * halo : yn;
        const double red = r[x], green = g[x], blue = b[x];
        const double u = static_cast<float>(-0.147 * red - 0.289 * green + 0.436 * blue);
        const double v = static_cast<float>(0.615 * red - 0.515 * green - 0.1 * blue);
        const double l = limited;
        out_red[x] = held(l + 1.14 * v);
        out_green[x] = held(l - 0.395 * u - 0.581 * v);
        out_blue[x] = held(l + 2.032 * u);
    }
}

}  // namespace corvex::tessel::detail

#undef VECTOR_LOOPS_NAME
#undef VECTOR_LOOPS_CAT
#undef VECTOR_LOOPS_CAT2
