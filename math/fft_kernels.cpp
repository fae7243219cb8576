/*
 * Chooses which instruction-set build of the built-in transform's kernels runs. A macro declares
 * each build's entry points and gathers them into a named table. The active table is the override
 * when one is set, otherwise the one kTables picks for this processor. Lookup by name returns only
 * tables the processor can run, and single transforms always use the baseline build.
 */
#include "math/fft_kernels.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "platform/cpu_dispatch.h"

namespace corvex::math::detail {

#define CORVEX_FFT_DECLARE_ISA(isa)                                                            \
    namespace fft_##isa {                                                                      \
    void ColumnsBlockEntry(const FftPlanView&, float*, float*, Idx, Idx, int, int, float*);   \
    void ForwardRealRowsEntry(const FftPlanView&, float*, float*, Idx, Idx, float*);         \
    void InverseRealRowsEntry(const FftPlanView&, float*, float*, Idx, Idx, bool, float,     \
                              float*);                                                         \
    void SingleTransformEntry(const FftPlanView&, float*, float*, float*);                     \
    }                                                                                          \
    constexpr FftKernelTable k_##isa##_table = {#isa, fft_##isa::ColumnsBlockEntry,            \
                                                fft_##isa::ForwardRealRowsEntry,               \
                                                fft_##isa::InverseRealRowsEntry};

CORVEX_FFT_DECLARE_ISA(baseline)
CORVEX_FFT_DECLARE_ISA(avx2)
CORVEX_FFT_DECLARE_ISA(avx512)
#undef CORVEX_FFT_DECLARE_ISA

namespace {

constexpr SimdKernel<const FftKernelTable*> kTables{&k_baseline_table, &k_avx2_table,
                                                    &k_avx512_table};

// A table counts as supported only if it is one of kTables' levels and the processor runs that
// level; any other table gives false.
bool Supported(const FftKernelTable& table) {
    for (SimdLevel level : kSimdLevels) {
        if (kTables.For(level) == &table) return SimdSupported(level);
    }
    return false;
}

std::atomic<const FftKernelTable*> g_override{nullptr};

}  // namespace

const FftKernelTable& ActiveFftKernels() {
    // Relaxed ordering is enough here because the tables are constants, so the pointer itself is
    // the only shared state.
    const FftKernelTable* chosen = g_override.load(std::memory_order_relaxed);
    return chosen ? *chosen : *kTables.Pick();
}

void OverrideFftKernels(const FftKernelTable* table) {
    g_override.store(table, std::memory_order_relaxed);
}

const FftKernelTable* FftKernelsFor(const char* name) {
    // Only the name is compared; a known name whose level the processor lacks gives nullptr rather
    // than a table.
    for (const FftKernelTable* table : {&k_avx512_table, &k_avx2_table, &k_baseline_table}) {
        if (std::strcmp(table->name, name) == 0) return Supported(*table) ? table : nullptr;
    }
    return nullptr;
}

void FftSingle(const FftPlanView& plan, float* re, float* im, float* work) {
    // This always uses the baseline build, whichever table is active or set as the override.
    fft_baseline::SingleTransformEntry(plan, re, im, work);
}

}  // namespace corvex::math::detail
