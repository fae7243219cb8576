// The body of SolveCoupledLanes, included once per instruction set by
// thomas_lanes_<set>.cpp, which sets its target first. THOMAS_LANES_NAME names the copy.
#include <cstdint>
#include <cstring>

#include "plugins/Multiscale/thomas_lanes.h"

namespace corvex::multiscale_contrast::detail {

void THOMAS_LANES_NAME(const CoupledSystems& s) {
    typedef float Lanes __attribute__((vector_size(64)));
    static_assert(sizeof(Lanes) == kLanes * sizeof(float));
    if (s.n <= 0) return;
    const Lanes kk = Lanes{} + s.k;
    const Lanes eps = Lanes{} + 0.0001f;
    const Lanes zero = Lanes{};
    const Lanes one = Lanes{} + 1.0f;
    const Lanes minus_one = Lanes{} - 1.0f;
    auto load = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    };
    auto store = [](float* p, Lanes v) { std::memcpy(p, &v, sizeof(v)); };

    for (std::int32_t i = 0; i < s.n; ++i) {
        float* f_row = s.f + i * s.stride;
        float* c_row = s.c + i * s.c_stride;
        for (std::int32_t v = 0; v < s.vectors; ++v) {
            const std::int32_t o = v * kLanes;
            // a_i was a_{i+1} of the step before.
            const Lanes a = i > 0 ? load(s.next + o) : zero;
            const Lanes c_next =
                i + 1 < s.n ? minus_one / (kk * load(s.q + (i + 1) * s.stride + o) + eps) : zero;
            store(s.next + o, c_next);
            const Lanes b = one - (a + c_next);
            Lanes fi = load(f_row + o);
            if (s.clamp) {
                fi = fi < zero ? zero : fi;
                fi = fi > one ? one : fi;
            }
            if (i == 0) {
                store(c_row + o, c_next / b);
                store(f_row + o, fi / b);
            } else {
                const Lanes cp = load(c_row - s.c_stride + o);
                const Lanes fp = load(f_row - s.stride + o);
                const Lanes m = one / (b - a * cp);
                store(c_row + o, c_next * m);
                store(f_row + o, (fi - a * fp) * m);
            }
        }
    }
    for (std::int32_t i = s.n - 2; i >= 0; --i) {
        float* f_row = s.f + i * s.stride;
        const float* c_row = s.c + i * s.c_stride;
        for (std::int32_t v = 0; v < s.vectors; ++v) {
            const std::int32_t o = v * kLanes;
            store(f_row + o, load(f_row + o) - load(c_row + o) * load(f_row + s.stride + o));
        }
    }
}

}  // namespace corvex::multiscale_contrast::detail
