#include "math/fft_kernels.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace corvex::math::detail {

#define CORVEX_FFT_DECLARE_ISA(isa)                                                            \
    namespace fft_##isa {                                                                      \
    void ColumnsBlockEntry(const FftPlanView&, float*, float*, Idx, Idx, int, int, float*);   \
    void ForwardRealRowsEntry(const FftPlanView&, float*, float*, Idx, Idx, float*);         \
    void InverseRealRowsEntry(const FftPlanView&, float*, float*, Idx, Idx, bool, float,     \
                              float*);                                                         \
    void SingleTransformEntry(const FftPlanView&, float*, float*, float*);                     \
    void ForwardRealRowsNarrowEntry(const FftPlanView&, float*, float*, Idx, Idx, float*);   \
    void InverseRealRowsNarrowEntry(const FftPlanView&, float*, float*, Idx, Idx, bool, float, \
                                    float*);                                                   \
    }                                                                                          \
    constexpr FftKernelTable k_##isa##_table = {                                               \
        #isa,                                                                                  \
        fft_##isa::ColumnsBlockEntry,                                                          \
        fft_##isa::ForwardRealRowsEntry,                                                       \
        fft_##isa::InverseRealRowsEntry,                                                       \
        fft_##isa::ForwardRealRowsNarrowEntry,                                                 \
        fft_##isa::InverseRealRowsNarrowEntry};

CORVEX_FFT_DECLARE_ISA(baseline)
CORVEX_FFT_DECLARE_ISA(avx2)
CORVEX_FFT_DECLARE_ISA(avx512)
#undef CORVEX_FFT_DECLARE_ISA

namespace {

bool Supported(const FftKernelTable& table) {
    if (&table == &k_baseline_table) return true;
#if defined(_WIN32)
    // 64-bit Windows code from this compiler cannot keep 32- and 64-byte vector spills
    // aligned on the stack, so the wide kernels are used only where that is guaranteed.
    return false;
#else
    __builtin_cpu_init();
    if (&table == &k_avx2_table) {
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
}

const FftKernelTable& Choose() {
    if (Supported(k_avx512_table)) return k_avx512_table;
    if (Supported(k_avx2_table)) return k_avx2_table;
    return k_baseline_table;
}

std::atomic<const FftKernelTable*> g_override{nullptr};

}  // namespace

const FftKernelTable& ActiveFftKernels() {
    static const FftKernelTable& table = Choose();
    const FftKernelTable* chosen = g_override.load(std::memory_order_relaxed);
    return chosen ? *chosen : table;
}

void OverrideFftKernels(const FftKernelTable* table) {
    g_override.store(table, std::memory_order_relaxed);
}

const FftKernelTable* FftKernelsFor(const char* name) {
    for (const FftKernelTable* table : {&k_avx512_table, &k_avx2_table, &k_baseline_table}) {
        if (std::strcmp(table->name, name) == 0) return Supported(*table) ? table : nullptr;
    }
    return nullptr;
}

void FftSingle(const FftPlanView& plan, float* re, float* im, float* work) {
    fft_baseline::SingleTransformEntry(plan, re, im, work);
}

}  // namespace corvex::math::detail
