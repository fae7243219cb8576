// The body of SolveCoupledLanes, included once per instruction set by
// thomas_lanes_<set>.cpp, which sets its target first. THOMAS_LANES_NAME names the copy.
#include <cstdint>
#include <cstring>

#include "plugins/Multiscale/thomas_lanes.h"

namespace corvex::multiscale_contrast::detail {

void THOMAS_LANES_NAME(const CoupledSystems& s) {
    typedef float Lanes __attribute__((vector_size(64)));
    typedef double Wide __attribute__((vector_size(128)));
    static_assert(sizeof(Lanes) == kLanes * sizeof(float));
    static_assert(sizeof(Wide) == kLanes * sizeof(double));
    // An n of 0 or less leaves f untouched.
    if (s.n <= 0) return;
    const Wide minus_k = Wide{} + (0.0 - s.k);
    const Wide eps = Wide{} + 0.0001;
    const Wide wide_one = Wide{} + 1.0;
    const Lanes zero = Lanes{};
    const Lanes one = Lanes{} + 1.0f;
    auto load = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    };
    auto load_wide = [](const double* p) {
        Wide v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    };
    auto widen = [](Lanes v) { return __builtin_convertvector(v, Wide); };
    auto narrow = [](Wide v) { return __builtin_convertvector(v, Lanes); };
    auto store = [](float* p, Lanes v) { std::memcpy(p, &v, sizeof(v)); };

    // Forward sweep, row by row over every system, 16 lanes per vector.
    for (std::int32_t i = 0; i < s.n; ++i) {
        float* f_row = s.f + i * s.stride;
        float* c_row = s.c + i * s.c_stride;
        for (std::int32_t v = 0; v < s.vectors; ++v) {
            const std::int32_t o = v * kLanes;
            // a_i was a_{i+1} of the step before.
            const Lanes a = i > 0 ? load(s.next + o) : zero;
            const Lanes c_next =
                i + 1 < s.n
                    ? one / narrow(minus_k * load_wide(s.q + (i + 1) * s.stride + o) - eps)
                    : zero;
            store(s.next + o, c_next);
            // Example: with n = 1, both a and c_next are 0, so b = 1 and the solution is the
            // clamped right-hand side.
            const Lanes b = narrow(wide_one - (widen(a) + widen(c_next)));
            Lanes fi = load(f_row + o);
            if (s.clamp) {
                fi = fi < zero ? zero : fi;
                fi = fi > one ? one : fi;
            }
            // Row 0 has no sub-diagonal, so it is divided by b directly.
            if (i == 0) {
                store(c_row + o, c_next / b);
                store(f_row + o, fi / b);
            } else {
                const Lanes cp = load(c_row - s.c_stride + o);
                const Lanes fp = load(f_row - s.stride + o);
                // The pivot's reciprocal, taken in float here, multiplies both c and f.
                const Lanes m = one / (b - a * cp);
                store(c_row + o, c_next * m);
                store(f_row + o, (fi - a * fp) * m);
            }
        }
    }
    // Back substitution runs from row n - 2 upward; row n - 1 already holds its solution.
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
