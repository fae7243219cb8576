// Run-time choice of the vector instruction set, one idiom for every kernel compiled more
// than once.
//
// A kernel family is written once and compiled per level (a file or a namespace each, under
// that level's target pragma); a SimdKernel holds the three entry points and Pick() returns
// the one for the active level. The active level is the widest this processor and system
// run, unless a test or benchmark selects a lower one to compare them: all levels of a
// kernel give the same bits wherever its results are defined operation by operation.
//
// Wide kernels in Windows builds: every translation unit there is assembled with aligned
// vector moves encoded as unaligned ones (the top-level CMakeLists.txt), because 64-bit
// Windows only guarantees 16-byte stack alignment and a 32- or 64-byte spill must not
// fault. So the same levels are safe on every platform.
#pragma once

namespace corvex {

enum class SimdLevel : int {
    kBaseline = 0,  // SSE2, every x86-64 processor
    kAvx2 = 1,      // AVX2 with FMA
    kAvx512 = 2,    // AVX-512 F, VL, DQ and BW
};

// Widest first.
inline constexpr SimdLevel kSimdLevels[] = {SimdLevel::kAvx512, SimdLevel::kAvx2,
                                            SimdLevel::kBaseline};

// Whether this processor runs `level` and the system saves its registers.
bool SimdSupported(SimdLevel level);
SimdLevel BestSimdLevel();

// The level kernels use now.
SimdLevel ActiveSimdLevel();

// Makes `level` the active one for later kernel calls (tests and benchmarks); false, and no
// change, when the processor lacks it.
bool UseSimdLevel(SimdLevel level);
// Makes the best level active again.
void UseBestSimdLevel();

// "sse2", "avx2" or "avx512f".
const char* SimdLevelName(SimdLevel level);
// UseSimdLevel for the level of that name (false when the name is unknown); null makes the
// best level active again.
bool UseSimdLevel(const char* name);

// The per-level entry points of one kernel.
template <class Fn>
struct SimdKernel {
    Fn baseline;
    Fn avx2;
    Fn avx512;

    Fn For(SimdLevel level) const {
        switch (level) {
            case SimdLevel::kAvx512:
                return avx512;
            case SimdLevel::kAvx2:
                return avx2;
            case SimdLevel::kBaseline:
                break;
        }
        return baseline;
    }
    Fn Pick() const { return For(ActiveSimdLevel()); }
};

}  // namespace corvex
