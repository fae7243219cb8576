/*
 * Detects once which SIMD level the processor supports, and keeps a process-wide choice of the
 * level that kernels dispatch to. BestSimdLevel probes the levels widest first and caches the
 * first one found. ActiveSimdLevel returns the level stored in g_active, or the best level while
 * g_active holds -1. UseSimdLevel stores a level only when it is supported, and its name overload
 * finds the level through SimdLevelName.
 */
#include "platform/cpu_dispatch.h"

#include <atomic>
#include <cstring>

namespace corvex {
namespace {

bool Detect(SimdLevel level) {
    // __builtin_cpu_supports also checks that the system saves the wide registers.
    __builtin_cpu_init();
    switch (level) {
        case SimdLevel::kAvx512:
            // AVX-512 counts only when all four subsets are present, so a processor with F alone
            // falls through to the AVX2 check.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
        case SimdLevel::kAvx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case SimdLevel::kBaseline:
            return true;
    }
    return false;
}

SimdLevel DetectBest() {
    // kSimdLevels runs widest first, so the first match is the widest; kBaseline always matches,
    // so the return after the loop is only a fallback.
    for (SimdLevel level : kSimdLevels) {
        if (Detect(level)) return level;
    }
    return SimdLevel::kBaseline;
}

// -1 until the first question.
std::atomic<int> g_active{-1};

}  // namespace

bool SimdSupported(SimdLevel level) {
    // Relies on the enum values rising with width: with kAvx2 (1) as the best level, kBaseline (0)
    // and kAvx2 pass and kAvx512 (2) fails.
    return static_cast<int>(level) <= static_cast<int>(BestSimdLevel());
}

SimdLevel BestSimdLevel() {
    static const SimdLevel best = DetectBest();
    return best;
}

SimdLevel ActiveSimdLevel() {
    const int active = g_active.load(std::memory_order_relaxed);
    // Relaxed ordering is enough because only this one value is shared; no other data is published
    // with it.
    return active < 0 ? BestSimdLevel() : static_cast<SimdLevel>(active);
}

bool UseSimdLevel(SimdLevel level) {
    if (!SimdSupported(level)) return false;
    g_active.store(static_cast<int>(level), std::memory_order_relaxed);
    return true;
}

void UseBestSimdLevel() { g_active.store(-1, std::memory_order_relaxed); }

const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx512:
            return "avx512f";
        case SimdLevel::kAvx2:
            return "avx2";
        case SimdLevel::kBaseline:
            break;
    }
    return "sse2";
}

bool UseSimdLevel(const char* name) {
    if (name == nullptr) {
        UseBestSimdLevel();
        return true;
    }
    for (SimdLevel level : kSimdLevels) {
        // Matching is exact and case-sensitive; "sse2" selects kBaseline.
        if (std::strcmp(SimdLevelName(level), name) == 0) return UseSimdLevel(level);
    }
    return false;
}

}  // namespace corvex
