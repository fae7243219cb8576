#include "platform/cpu_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvex {
namespace {

int Baseline() { return 0; }
int Avx2() { return 1; }
int Avx512() { return 2; }

// The active level picks its kernel; a level the processor lacks, or an unknown name, is
// refused and changes nothing; null and UseBestSimdLevel go back to the best.
TEST(CpuDispatch, PicksTheKernelOfTheActiveLevel) {
    constexpr SimdKernel<int (*)()> kernel{Baseline, Avx2, Avx512};
    EXPECT_TRUE(SimdSupported(SimdLevel::kBaseline));
    EXPECT_EQ(ActiveSimdLevel(), BestSimdLevel());
    for (SimdLevel level : kSimdLevels) {
        if (!SimdSupported(level)) {
            const SimdLevel before = ActiveSimdLevel();
            EXPECT_FALSE(UseSimdLevel(level));
            EXPECT_EQ(ActiveSimdLevel(), before);
            continue;
        }
        ASSERT_TRUE(UseSimdLevel(SimdLevelName(level)));
        EXPECT_EQ(ActiveSimdLevel(), level);
        EXPECT_EQ(kernel.Pick()(), static_cast<int>(level));
    }
    const SimdLevel before = ActiveSimdLevel();
    EXPECT_FALSE(UseSimdLevel("avx1024"));
    EXPECT_EQ(ActiveSimdLevel(), before);
    EXPECT_TRUE(UseSimdLevel(nullptr));
    EXPECT_EQ(ActiveSimdLevel(), BestSimdLevel());
    UseSimdLevel(SimdLevel::kBaseline);
    UseBestSimdLevel();
    EXPECT_EQ(kernel.Pick()(), static_cast<int>(BestSimdLevel()));
}

}  // namespace
}  // namespace corvex
