/*
 * Tests the parallel loop helpers. ParallelFor splits [0, count) into ranges passed to the
 * callback, and ParallelForRows splits rows into bands of at least a given pixel count. Further
 * cases check that nested calls run inline, that an exception thrown in one range reaches the
 * caller, that a stopped pool starts again, and that a thread count of one keeps all work on the
 * calling thread.
 */
#include "platform/parallel_for.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace corvex {
namespace {

TEST(ParallelFor, CoversEveryIndexOnceForManyShapes) {
    for (std::int64_t count : {1, 2, 7, 100, 1001}) {
        // A chunk of 5000 exceeds every count, so a single range may cover the whole loop.
        for (std::int64_t chunk : {1, 3, 64, 5000}) {
            // Atomic counters, since ranges may run on several threads at once; an index skipped
            // or visited twice shows as a count other than 1.
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
            ParallelFor(count, chunk, [&](std::int64_t begin, std::int64_t end) {
                for (std::int64_t i = begin; i < end; ++i) ++hits[std::size_t(i)];
            });
            for (auto& h : hits) ASSERT_EQ(h.load(), 1) << count << " " << chunk;
        }
    }
}

// Every row once, in bands of at least the requested pixels (whole rows, at least one)
// except the last band.
TEST(ParallelForRows, BandsHoldTheMinimumPixels) {
    struct Case {
        std::int64_t height, min_pixels, width, min_rows;
    };
    // min_rows is min_pixels / width rounded up: 16384 / 4000 gives 5 rows, widths of 16384 or
    // more give 1, width 7 gives 2341 (more than the 300 rows), and width 0 uses 100, twice the 50
    // rows.
    const Case cases[] = {{1000, 16384, 4000, 5}, {1000, 16384, 16384, 1}, {1000, 16384, 100000, 1},
                          {300, 16384, 7, 2341},  {50, 100, 0, 100},       {9, 1, 3, 1}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.height));
        std::atomic<int> short_bands{0};
        ParallelForRows(c.height, c.min_pixels, c.width, [&](std::int64_t begin, std::int64_t end) {
            // The band ending at height is exempt, since the leftover rows may fall short.
            if (end - begin < c.min_rows && end != c.height) ++short_bands;
            for (std::int64_t i = begin; i < end; ++i) ++hits[std::size_t(i)];
        });
        for (auto& h : hits) ASSERT_EQ(h.load(), 1) << c.height << " x " << c.width;
        EXPECT_EQ(short_bands.load(), 0) << c.height << " x " << c.width;
    }
}

TEST(ParallelFor, NestedLoopsRunInline) {
    std::atomic<int> total{0};
    ParallelFor(8, 1, [&](std::int64_t b, std::int64_t e) {
        for (auto i = b; i < e; ++i) {
            ParallelFor(10, 1, [&](std::int64_t b2, std::int64_t e2) {
                // Each inner loop adds the lengths of its ranges, so 8 outer indices times 10 give
                // the expected 80.
                total += static_cast<int>(e2 - b2);
            });
        }
    });
    EXPECT_EQ(total.load(), 80);
}

TEST(ParallelFor, RethrowsTheBandsExceptionInTheCaller) {
    EXPECT_THROW(ParallelFor(1000, 1,
                             [](std::int64_t b, std::int64_t) {
                                 // Every range starting at 500 or later throws, and ParallelFor
                                 // must rethrow that exception on the calling thread.
                                 if (b >= 500) throw std::runtime_error("band failed");
                             }),
                 std::runtime_error);
    // The pool survives a failed loop.
    std::atomic<int> n{0};
    ParallelFor(100, 1, [&](std::int64_t b, std::int64_t e) { n += int(e - b); });
    EXPECT_EQ(n.load(), 100);
}

TEST(ParallelFor, StoppedWorkersStartAgainForTheNextLoop) {
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> n{0};
        ParallelFor(1000, 1, [&](std::int64_t b, std::int64_t e) { n += int(e - b); });
        EXPECT_EQ(n.load(), 1000);
        // Stopping the pool after each round checks that the next ParallelFor brings the workers
        // back.
        StopParallelWorkers();
    }
    StopParallelWorkers();  // stopping an idle pool is harmless
}

TEST(ParallelFor, SingleThreadCountKeepsWorkOnCaller) {
    const int before = ParallelThreadCount();
    SetParallelThreadCount(1);
    int calls = 0;  // no atomics needed: everything runs on this thread
    ParallelFor(1000, 1, [&](std::int64_t, std::int64_t) { ++calls; });
    // With one thread the whole range arrives in a single call, even with a chunk of 1.
    EXPECT_EQ(calls, 1);
    // Restores the earlier count so later tests run with the usual pool size.
    SetParallelThreadCount(before);
}

}  // namespace
}  // namespace corvex
