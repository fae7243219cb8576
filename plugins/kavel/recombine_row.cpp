/*
 * Rebuilds sharpened rows. RecombineRow tests the halo flag once per call and picks a template
 * instance, so the per-pixel loop never branches on it.
 */
#include "plugins/kavel/recombine_row.h"

namespace corvex::kavel {
namespace {

// A NaN fails both comparisons: it passes the first unchanged and becomes 0 at the second.
inline float Held(double channel) {
    float f = static_cast<float>(channel);
    f = f > 1.0f ? 1.0f : f;
    return f >= 0.0f ? f : 0.0f;
}

template <bool kSuppressHalos>
void Recombine(const RecombineInput& in, std::int32_t count, float* __restrict red,
               float* __restrict green, float* __restrict blue) {
    // These restrict pointers promise that no plane overlaps the outputs, which is why the outputs
    // must not be input planes.
    const float* __restrict lum = in.luminance;
    const float* __restrict l1 = in.levels[0];
    const float* __restrict l2 = in.levels[1];
    const float* __restrict l3 = in.levels[2];
    const float* __restrict l4 = in.levels[3];
    const float* __restrict l5 = in.levels[4];
    const float* __restrict u_plane = in.u;
    const float* __restrict v_plane = in.v;
    const float g1 = in.gains[0], g2 = in.gains[1], g3 = in.gains[2], g4 = in.gains[3],
                g5 = in.gains[4];
    for (std::int32_t x = 0; x < count; ++x) {
        const float y = lum[x];
        const float e1 = (y - l1[x]) * g1 + y;
        const float e2 = (l1[x] - l2[x]) * g2 + y;
        const float e3 = (l2[x] - l3[x]) * g3 + y;
        const float e4 = (l3[x] - l4[x]) * g4 + y;
        const float e5 = (l4[x] - l5[x]) * g5 + y;
        // With all gains 0, every ek equals Y, so Y' = Y: Y = 0.5 gives 0.5.
        float yn = ((((e1 + e2) + e3) + e4) + e5) / 5.0f;
        if constexpr (kSuppressHalos) {
            const float limit = static_cast<float>(double{y} + double{y} * 0.33);
            // Example: Y = 0.5 gives limit 0.665, and Y' = 0.8 becomes 0.665 + 0.135 * 0.0001 =
            // 0.6650135.
            if (yn > limit) yn = static_cast<float>(double{limit} + double{yn - limit} * 0.0001);
        }
        const double l = yn, u = u_plane[x], v = v_plane[x];
        red[x] = Held(l + 1.14 * v);
        green[x] = Held(l - 0.395 * u - 0.581 * v);
        blue[x] = Held(l + 2.032 * u);
    }
}

}  // namespace

void RecombineRow(const RecombineInput& in, std::int32_t count, float* red, float* green,
                  float* blue) {
    if (in.suppress_halos) {
        Recombine<true>(in, count, red, green, blue);
    } else {
        Recombine<false>(in, count, red, green, blue);
    }
}

}  // namespace corvex::kavel
