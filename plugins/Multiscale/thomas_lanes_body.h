// The body of SolveCoupledLanes, included once per instruction set by
// thomas_lanes_<set>.cpp, which sets its target first. THOMAS_LANES_NAME names the copy.
#include <cstdint>
#include <cstring>

#include "plugins/Multiscale/thomas_lanes.h"

namespace corvex::multiscale_contrast::detail {

void THOMAS_LANES_NAME(const float* q, float* f, float* c, float k, std::int32_t n) {
    typedef float Lanes __attribute__((vector_size(64)));
    static_assert(sizeof(Lanes) == kLanes * sizeof(float));
    if (n <= 0) return;
    const Lanes kk = Lanes{} + k;
    const Lanes eps = Lanes{} + 0.0001f;
    const Lanes one = Lanes{} + 1.0f;
    const Lanes minus_one = Lanes{} - 1.0f;
    auto load = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    };
    auto store = [](float* p, Lanes v) { std::memcpy(p, &v, sizeof(v)); };
    auto coupling = [&](std::int32_t i) { return minus_one / (kk * load(q + i * kLanes) + eps); };

    Lanes a = Lanes{};
    Lanes c_next = n > 1 ? coupling(1) : Lanes{};
    Lanes b = one - (a + c_next);
    Lanes cp = c_next / b;
    Lanes fp = load(f) / b;
    store(c, cp);
    store(f, fp);
    for (std::int32_t i = 1; i < n; ++i) {
        a = c_next;
        c_next = i + 1 < n ? coupling(i + 1) : Lanes{};
        b = one - (a + c_next);
        const Lanes m = one / (b - a * cp);
        cp = c_next * m;
        fp = (load(f + i * kLanes) - a * fp) * m;
        store(c + i * kLanes, cp);
        store(f + i * kLanes, fp);
    }
    Lanes next = fp;
    for (std::int32_t i = n - 2; i >= 0; --i) {
        next = load(f + i * kLanes) - load(c + i * kLanes) * next;
        store(f + i * kLanes, next);
    }
}

}  // namespace corvex::multiscale_contrast::detail
