#include "math/convolve_pass.h"

#include <atomic>
#include <cstring>

namespace corvex::math::detail {

void ConvolveRowSpanAvx512(const float*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveRowSpanAvx2(const float*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveRowSpanSse2(const float*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveColumnSpanAvx512(const float* const*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveColumnSpanAvx2(const float* const*, float*, std::int32_t, const ConvolveTaps&);
void ConvolveColumnSpanSse2(const float* const*, float*, std::int32_t, const ConvolveTaps&);

namespace {

struct PassTable {
    void (*row)(const float*, float*, std::int32_t, const ConvolveTaps&);
    void (*column)(const float* const*, float*, std::int32_t, const ConvolveTaps&);
    const char* name;
};

constexpr PassTable kAvx512{ConvolveRowSpanAvx512, ConvolveColumnSpanAvx512, "avx512f"};
constexpr PassTable kAvx2{ConvolveRowSpanAvx2, ConvolveColumnSpanAvx2, "avx2"};
constexpr PassTable kSse2{ConvolveRowSpanSse2, ConvolveColumnSpanSse2, "sse2"};

// __builtin_cpu_supports also checks that the system saves the wide registers.
bool Supported(const PassTable& table) {
    __builtin_cpu_init();
    if (&table == &kAvx512) return __builtin_cpu_supports("avx512f");
    if (&table == &kAvx2) return __builtin_cpu_supports("avx2");
    return true;
}

const PassTable* Best() {
    for (const PassTable* table : {&kAvx512, &kAvx2}) {
        if (Supported(*table)) return table;
    }
    return &kSse2;
}

std::atomic<const PassTable*> g_passes{nullptr};

const PassTable& Passes() {
    const PassTable* table = g_passes.load(std::memory_order_acquire);
    if (table == nullptr) {
        table = Best();
        g_passes.store(table, std::memory_order_release);
    }
    return *table;
}

}  // namespace

void ConvolveRowSpan(const float* src, float* dst, std::int32_t width, const ConvolveTaps& taps) {
    Passes().row(src, dst, width, taps);
}

void ConvolveColumnSpan(const float* const* rows, float* dst, std::int32_t count,
                        const ConvolveTaps& taps) {
    Passes().column(rows, dst, count, taps);
}

const char* ConvolveInstructionSet() { return Passes().name; }

bool UseConvolveInstructionSet(const char* name) {
    if (name == nullptr) {
        g_passes.store(Best(), std::memory_order_release);
        return true;
    }
    for (const PassTable* table : {&kAvx512, &kAvx2, &kSse2}) {
        if (std::strcmp(table->name, name) == 0 && Supported(*table)) {
            g_passes.store(table, std::memory_order_release);
            return true;
        }
    }
    return false;
}

}  // namespace corvex::math::detail
