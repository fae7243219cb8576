// Body of the blur inner loops, compiled once per instruction set by the convolve_pass_*.cpp
// files. The includer defines CONVOLVE_VECTOR_BYTES and selects the target before including
// this file, and includes nothing after it. Everything here has internal linkage, so no
// function compiled for a wider instruction set can be picked by the linker for another
// translation unit.
//
// Do not include standard headers here: inline functions from them would be compiled for
// this file's target.

namespace {

using Vec = float __attribute__((vector_size(CONVOLVE_VECTOR_BYTES)));
constexpr int kLanes = CONVOLVE_VECTOR_BYTES / 4;
// Eight independent accumulators hide the latency of the dependent additions (each output
// is one chain of additions, one per tap) and still fit the register file of every target.
constexpr int kUnroll = 8;
constexpr int kBlock = kLanes * kUnroll;

inline Vec LoadVec(const float* p) {
    Vec v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreVec(float* p, Vec v) { __builtin_memcpy(p, &v, sizeof v); }

inline float RowSampleScalar(const float* src, std::int32_t width, std::int32_t x,
                             const corvex::math::detail::ConvolveTaps& k) {
    const std::int32_t radius = k.Radius();
    float s = 0.0f;
    for (int j = 0; j < k.count; ++j) {
        std::int32_t xx = x + j - radius;
        xx = xx < 0 ? 0 : (xx > width - 1 ? width - 1 : xx);
        const float p = src[xx] * k.taps[j];
        s = s + p;
    }
    return s * k.inv;
}

inline void RowSpanImpl(const float* src, float* dst, std::int32_t width,
                        const corvex::math::detail::ConvolveTaps& k) {
    // Outputs whose inputs all lie inside the row need no clamping.
    const std::int32_t radius = k.Radius();
    const std::int32_t taps = k.count;
    const std::int32_t inner_begin = width > radius ? radius : width;
    const std::int32_t inner_end = width - radius > inner_begin ? width - radius : inner_begin;
    std::int32_t x = 0;
    for (; x < inner_begin; ++x) dst[x] = RowSampleScalar(src, width, x, k);
    for (; x + kBlock <= inner_end; x += kBlock) {
        Vec acc[kUnroll] = {};
        const float* base = src + x - radius;
        for (int j = 0; j < taps; ++j) {
            const float t = k.taps[j];
            for (int u = 0; u < kUnroll; ++u) {
                const Vec p = LoadVec(base + j + u * kLanes) * t;
                acc[u] = acc[u] + p;
            }
        }
        for (int u = 0; u < kUnroll; ++u) StoreVec(dst + x + u * kLanes, acc[u] * k.inv);
    }
    for (; x + kLanes <= inner_end; x += kLanes) {
        Vec acc = {};
        const float* base = src + x - radius;
        for (int j = 0; j < taps; ++j) {
            const Vec p = LoadVec(base + j) * k.taps[j];
            acc = acc + p;
        }
        StoreVec(dst + x, acc * k.inv);
    }
    for (; x < width; ++x) dst[x] = RowSampleScalar(src, width, x, k);
}

inline void ColumnSpanImpl(const float* const* rows, float* dst, std::int32_t count,
                           const corvex::math::detail::ConvolveTaps& k) {
    const std::int32_t taps = k.count;
    std::int32_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        Vec acc[kUnroll] = {};
        for (int j = 0; j < taps; ++j) {
            const float t = k.taps[j];
            const float* row = rows[j] + i;
            for (int u = 0; u < kUnroll; ++u) {
                const Vec p = LoadVec(row + u * kLanes) * t;
                acc[u] = acc[u] + p;
            }
        }
        for (int u = 0; u < kUnroll; ++u) StoreVec(dst + i + u * kLanes, acc[u] * k.inv);
    }
    for (; i + kLanes <= count; i += kLanes) {
        Vec acc = {};
        for (int j = 0; j < taps; ++j) {
            const Vec p = LoadVec(rows[j] + i) * k.taps[j];
            acc = acc + p;
        }
        StoreVec(dst + i, acc * k.inv);
    }
    for (; i < count; ++i) {
        float s = 0.0f;
        for (int j = 0; j < taps; ++j) {
            const float p = rows[j][i] * k.taps[j];
            s = s + p;
        }
        dst[i] = s * k.inv;
    }
}

}  // namespace
