/*
 * Chooses the vector instruction set lazily and keeps it in an atomic, so later calls reuse it;
 * tests can override the choice by name. Selection walks kSets from widest to narrowest and takes
 * the first the processor supports, with SSE2 assumed present.
 */
#include "plugins/tessel/instruction_set.h"

#include <atomic>
#include <cstring>

namespace corvex::tessel::detail {
namespace {

// Best relies on this order: the first supported entry wins.
constexpr InstructionSet kSets[] = {InstructionSet::kAvx512, InstructionSet::kAvx2,
                                    InstructionSet::kSse2};

// __builtin_cpu_supports also checks that the system saves the wide registers.
bool Supported(InstructionSet set) {
    __builtin_cpu_init();
    switch (set) {
        case InstructionSet::kAvx512:
            return __builtin_cpu_supports("avx512f");
        case InstructionSet::kAvx2:
            return __builtin_cpu_supports("avx2");
        case InstructionSet::kSse2:
            return true;
    }
    return false;
}

InstructionSet Best() {
    for (InstructionSet set : kSets) {
        if (Supported(set)) return set;
    }
    return InstructionSet::kSse2;
}

// -1 until the first question.
std::atomic<int> g_active{-1};

}  // namespace

InstructionSet ActiveInstructionSet() {
    int active = g_active.load(std::memory_order_relaxed);
    // Two threads asking at once may both run Best; they compute and store the same value, so the
    // race changes nothing.
    if (active < 0) {
        active = static_cast<int>(Best());
        g_active.store(active, std::memory_order_relaxed);
    }
    return static_cast<InstructionSet>(active);
}

const char* InstructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::kAvx512:
            return "avx512f";
        case InstructionSet::kAvx2:
            return "avx2";
        case InstructionSet::kSse2:
            return "sse2";
    }
    return "";
}

bool UseInstructionSet(const char* name) {
    if (name == nullptr) {
        g_active.store(static_cast<int>(Best()), std::memory_order_relaxed);
        return true;
    }
    for (InstructionSet set : kSets) {
        // A known name that the processor lacks falls through to false, leaving the choice
        // unchanged.
        if (std::strcmp(InstructionSetName(set), name) == 0 && Supported(set)) {
            g_active.store(static_cast<int>(set), std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

}  // namespace corvex::tessel::detail
