// The body of SumTaps, included once per instruction set by sum_taps_<set>.cpp, each of which
// sets its target before including it. SUM_TAPS_NAME names the function it defines.
#include <cstdint>

namespace corvex::tessel::detail {

void SUM_TAPS_NAME(const float* const* rows, std::int32_t taps_count, const float* taps,
                   float inv, float* out, std::int32_t count) {
    // Outputs summed together: their running sums stay in registers or the first-level cache
    // while the taps are added one after the other.
    constexpr std::int32_t kTile = 64;
    std::int32_t start = 0;
    for (; start + kTile <= count; start += kTile) {
        float acc[kTile];
        for (std::int32_t i = 0; i < kTile; ++i) acc[i] = 0.0f;
        for (std::int32_t j = 0; j < taps_count; ++j) {
            const float* in = rows[j] + start;
            const float t = taps[j];
            for (std::int32_t i = 0; i < kTile; ++i) acc[i] = acc[i] + in[i] * t;
        }
        for (std::int32_t i = 0; i < kTile; ++i) out[start + i] = acc[i] * inv;
    }
    const std::int32_t m = count - start;
    if (m > 0) {
        float acc[kTile];
        for (std::int32_t i = 0; i < m; ++i) acc[i] = 0.0f;
        for (std::int32_t j = 0; j < taps_count; ++j) {
            const float* in = rows[j] + start;
            const float t = taps[j];
            for (std::int32_t i = 0; i < m; ++i) acc[i] = acc[i] + in[i] * t;
        }
        for (std::int32_t i = 0; i < m; ++i) out[start + i] = acc[i] * inv;
    }
}

}  // namespace corvex::tessel::detail
