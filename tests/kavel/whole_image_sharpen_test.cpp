/*
 * Checks SharpenWholeImage against a KavelEngine pre-calculation followed by a final
 * recombination, run on a copy of the same random image. Both results must match bit for bit over
 * many image sizes and two settings. The test also checks the order of the sink's progress and
 * done posts, an early stop, and an image too large to allocate.
 */
#include "plugins/kavel/whole_image_sharpen.h"

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "plugins/kavel/kavel_engine.h"
#include "tests/kavel/kavel_test_support.h"

namespace corvex::kavel {
namespace {

using image::TDataContainerRGB;
using testing::RecordingSink;

// The whole-image job gives the pixels of a pre-calculation and a final recombination bit for
// bit, one pixel wide or high too, and its progress only rises.
TEST(SharpenWholeImage, EqualsPreCalculationAndFinalRecombination) {
    // Covers one-pixel strips in both directions, odd and even sides, and a wide, short image.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, 1}, {1, 70}, {70, 1}, {2, 2}, {7, 7}, {33, 64}, {33, 65}, {40, 131}, {1030, 9}, {3, 301}};
    // The first setting uses two layers without halo suppression. The second uses every layer, a
    // fractional gain and suppression.
    const KavelSettings settings[] = {{{40, 30, 0, 0, 0}, false}, {{100, 7, 55, 100, 2.5f}, true}};
    for (auto [width, height] : sizes) {
        for (const KavelSettings& s : settings) {
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " " << s.SuppressHalos);
            TDataContainerRGB whole(width, height), planes(width, height);
            // The seed depends on the size, so 7x7 gets seed 28 and each size gets its own pixels.
            testing::Randomize(whole, width * 3 + height);
            testing::CopyContainer(whole, planes);
            RecordingSink sink;
            ASSERT_TRUE(SharpenWholeImage(whole, s, sink));
            KavelEngine engine;
            NullJobSink quiet;
            ASSERT_TRUE(engine.CalculateWavelets(planes, quiet));
            // With no preview bitmap, the result is written back into planes, which the loops
            // below read.
            ASSERT_TRUE(engine.DoProcessing(planes, s, false, quiet, nullptr));
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    const image::TRGB96Pixel a = whole.GetPixel(x, y);
                    const image::TRGB96Pixel b = planes.GetPixel(x, y);
                    // Exact equality is required, not closeness.
                    ASSERT_EQ(a.Red, b.Red) << x << "," << y;
                    ASSERT_EQ(a.Green, b.Green) << x << "," << y;
                    ASSERT_EQ(a.Blue, b.Blue) << x << "," << y;
                }
            }
            ASSERT_FALSE(sink.posts.empty());
            EXPECT_EQ(sink.posts.back(), std::make_pair(kMsgProcessingDone, std::intptr_t{0}));
            // The post before done must be progress 100.
            EXPECT_EQ(sink.posts[sink.posts.size() - 2],
                      std::make_pair(kMsgProgress, std::intptr_t{100}));
            std::intptr_t last = 0;
            // Every post except the final done must be progress, never lower than the one before
            // it.
            for (std::size_t i = 0; i + 1 < sink.posts.size(); ++i) {
                ASSERT_EQ(sink.posts[i].first, kMsgProgress) << i;
                EXPECT_GE(sink.posts[i].second, last) << i;
                last = sink.posts[i].second;
            }
        }
    }
}

TEST(SharpenWholeImage, StopsAndFails) {
    TDataContainerRGB source(50, 300);
    testing::Randomize(source, 5);
    // The sink asks to stop after 0, 1 or 3 questions. Each run must fail and must not post done.
    for (std::int64_t stop_after : {0, 1, 3}) {
        RecordingSink stop(stop_after);
        EXPECT_FALSE(SharpenWholeImage(source, {{10, 0, 0, 0, 0}, false}, stop)) << stop_after;
        for (const auto& post : stop.posts) EXPECT_NE(post.first, kMsgProcessingDone);
    }
    TDataContainerRGB missing(1 << 30, 1 << 30);  // refused by the allocator
    RecordingSink sink;
    // An allocation failure is expected to escape as an exception instead of a false return.
    EXPECT_THROW(SharpenWholeImage(missing, {{10, 0, 0, 0, 0}, false}, sink), std::bad_alloc);
}

}  // namespace
}  // namespace corvex::kavel
