/*
 * Dispatches SumTaps to the widest instruction set the processor supports, chosen on first use and
 * cached in an atomic pointer. UseSumTapsInstructionSet can replace that choice by name, and
 * SumTapsInstructionSet reports the one in use.
 */
#include "plugins/tessel/sum_taps.h"

#include <atomic>
#include <cstring>

namespace corvex::tessel::detail {

using SumTapsFunction = void (*)(const float* const*, std::int32_t, const float*, float, float*,
                                 std::int32_t);
void SumTapsAvx512(const float* const*, std::int32_t, const float*, float, float*, std::int32_t);
void SumTapsAvx2(const float* const*, std::int32_t, const float*, float, float*, std::int32_t);
void SumTapsSse2(const float* const*, std::int32_t, const float*, float, float*, std::int32_t);

namespace {

struct Path {
    SumTapsFunction function;
    const char* name;
};

// Ordered from most to least preferred: Best takes the first supported entry, and Supported
// accepts the SSE2 entry unconditionally.
constexpr Path kPaths[] = {{SumTapsAvx512, "avx512f"}, {SumTapsAvx2, "avx2"}, {SumTapsSse2, "sse2"}};

// __builtin_cpu_supports also checks that the system saves the wide registers.
bool Supported(const Path& path) {
    __builtin_cpu_init();
    if (path.function == SumTapsAvx512) return __builtin_cpu_supports("avx512f");
    if (path.function == SumTapsAvx2) return __builtin_cpu_supports("avx2");
    return true;
}

const Path* Best() {
    for (const Path& path : kPaths) {
        if (Supported(path)) return &path;
    }
    // Not reached, since Supported returns true for the last entry.
    return &kPaths[2];
}

std::atomic<const Path*> g_path{nullptr};

const Path& Current() {
    const Path* path = g_path.load(std::memory_order_acquire);
    // Concurrent first calls may each run Best; both compute the same entry.
    if (path == nullptr) {
        path = Best();
        g_path.store(path, std::memory_order_release);
    }
    return *path;
}

}  // namespace

void SumTaps(const float* const* rows, std::int32_t taps_count, const float* taps, float inv,
             float* out, std::int32_t count) {
    Current().function(rows, taps_count, taps, inv, out, count);
}

const char* SumTapsInstructionSet() { return Current().name; }

bool UseSumTapsInstructionSet(const char* name) {
    if (name == nullptr) {
        g_path.store(Best(), std::memory_order_release);
        return true;
    }
    for (const Path& path : kPaths) {
        // An unknown name, or one the processor lacks, leaves the current path unchanged.
        if (std::strcmp(path.name, name) == 0 && Supported(path)) {
            g_path.store(&path, std::memory_order_release);
            return true;
        }
    }
    return false;
}

}  // namespace corvex::tessel::detail
