// Ringing suppression: which samples are flagged and what replaces them.
#include "plugins/morrow/deringing.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_planes.h"

namespace corvex::morrow {
namespace {

TEST(Deringing, LocalMedianUsesOnlyInteriorSamples) {
    const std::int32_t w = 4, h = 4;
    std::vector<float> v(16);
    for (int i = 0; i < 16; ++i) v[std::size_t(i)] = float(i);
    const WorkPlane p = testing::ToPlane(v, w, h);
    EXPECT_EQ(LocalMedian(p, 0, 0, 3), 5.0f);   // only (1, 1)
    EXPECT_EQ(LocalMedian(p, 1, 1, 3), 9.0f);   // 5, 6, 9, 10: the upper middle
    EXPECT_EQ(LocalMedian(p, 3, 3, 3), 10.0f);  // only (2, 2)
    const WorkPlane thin = testing::ToPlane({1, 2}, 2, 1);
    EXPECT_EQ(LocalMedian(thin, 0, 0, 3), 0.0f);
}

TEST(Deringing, MaskByAmount) {
    // before 0.5 everywhere; after: unchanged, dropped a little, negative, raised.
    const std::int32_t w = 4, h = 1;
    const WorkPlane before = testing::ToPlane({0.5f, 0.5f, 0.5f, 0.5f}, w, h);
    const WorkPlane after = testing::ToPlane({0.5f, 0.45f, -0.1f, 0.7f}, w, h);
    struct Case {
        float amount;
        std::vector<bool> flagged;
    };
    for (const Case& c : {Case{0.0f, {false, false, true, false}},
                          Case{100.0f, {false, true, true, false}},
                          Case{95.0f, {false, true, true, false}},
                          Case{85.0f, {false, false, true, false}}}) {
        WorkPlane mask(w, h, false);
        DeringMask(mask, after, before, c.amount);
        for (std::int32_t x = 0; x < w; ++x) {
            // The plane is one row: every median is over no interior sample, 0.
            EXPECT_EQ(mask.At(x, 0), 0.0f);
        }
        // On a 3 x 3 interior-bearing plane the flag shows as the median.
        WorkPlane b3(3, 3, false), a3(3, 3, false), m3(3, 3, false);
        for (std::size_t i = 0; i < 9; ++i) b3.Re()[i] = 0.5f;
        for (std::int32_t x = 0; x < w && x < 3; ++x) a3.At(x, 0) = after.At(x, 0);
        for (std::int32_t y = 1; y < 3; ++y)
            for (std::int32_t x = 0; x < 3; ++x) a3.At(x, y) = 0.5f;
        DeringMask(m3, a3, b3, c.amount);
        for (std::int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(m3.At(x, 0), c.flagged[std::size_t(x)] ? 0.5f : 0.0f)
                << "amount " << c.amount << " x " << x;
        }
    }
}

TEST(Deringing, ApplyAveragesOnlyWithPositiveMedians) {
    const std::int32_t w = 5, h = 5;
    std::vector<float> before(25, 0.8f), after(25, 0.8f);
    after[12] = 0.1f;  // centre flagged: median of before 0.8
    // A flagged sample in a black neighbourhood keeps its value.
    before[6] = 0.2f;
    for (const int i : {0, 1, 2, 5, 7, 10, 11, 12}) {
        if (i != 6 && i != 12) before[std::size_t(i)] = 0.0f;
    }
    after[6] = -0.3f;
    WorkPlane a = testing::ToPlane(after, w, h);
    const WorkPlane b = testing::ToPlane(before, w, h);
    WorkPlane mask(w, h, false);
    DeringMask(mask, a, b, 50.0f);
    ApplyDering(a, b, 50.0f);
    for (std::size_t i = 0; i < 25; ++i) {
        const float m = mask.Re()[i];
        const float want = m > 0.0f ? (m + after[i]) / 2.0f : after[i];
        EXPECT_FLOAT_EQ(a.Re()[i], want) << i;
    }
    EXPECT_FLOAT_EQ(a.Re()[12], (0.8f + 0.1f) / 2.0f);
}

}  // namespace
}  // namespace corvex::morrow
