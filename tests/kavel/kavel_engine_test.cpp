/*
 * Tests KavelEngine's two stages. CalculateWavelets splits a TDataContainerRGB into a luminance
 * plane, two chroma planes and kLayerCount level planes, posting messages to a sink. DoProcessing
 * then recombines those planes with the per-level gains of KavelSettings into a container and, on
 * the preview path, into a Bitmap24. Results are compared with the literal engine bit for bit,
 * with identities for gains 0 and 5, and with the halo cap worked out from the planes. Other tests
 * pin the order of posted messages, stopping, refusal of a container of another size, reuse of
 * planes, allocation failure, output range, thread count and slider mapping. Each DoProcessing
 * needs a successful CalculateWavelets first, since after a failed or stopped one it refuses and
 * posts nothing.
 */
#include "plugins/kavel/kavel_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "platform/parallel_for.h"
#include "plugins/tessel/preview_bitmap.h"
#include "tests/kavel/kavel_test_support.h"
#include "tests/kavel/literal_kavel.h"

namespace corvex::kavel {
namespace {

using image::TDataContainerRGB;
using testing::RecordingSink;
using Posts = std::vector<std::pair<std::uint32_t, std::intptr_t>>;

// Fills Sharpening with the five gains in level order, then SuppressHalos.
KavelSettings Gains(float g1, float g2, float g3, float g4, float g5, bool suppress = false) {
    return {{g1, g2, g3, g4, g5}, suppress};
}

// Luminance of a rebuilt grey pixel (all channels equal when U and V are 0).
float Grey(const TDataContainerRGB& c, std::int32_t x, std::int32_t y) {
    return c.GetPixel(x, y).Green;
}

// The planes, the result and the preview agree with the literal engine bit for bit, also on
// long rows, where the running sums of the levels carry their rounding far.
TEST(KavelEngine, EqualsLiteralEngine) {
    // The 1500-wide image has long rows, where running sums carry their rounding furthest.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, 9},   {9, 1},
                                                           {7, 7}, {37, 23}, {120, 67},
                                                           {1500, 40}};
    // These settings cover a mix of gains, all at maximum, fractional gains with the halo cap, and
    // all at zero.
    const KavelSettings settings[] = {Gains(40, 30, 0, 0, 0), Gains(100, 100, 100, 100, 100),
                                      Gains(12.5f, 0, 77, 3, 100, true), Gains(0, 0, 0, 0, 0)};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        TDataContainerRGB source(width, height);
        testing::Randomize(source, width * 7 + height);
        // The literal planes are computed once per size and serve every setting below.
        const literal::Planes planes = literal::CalculateWavelets(source);
        KavelEngine engine;
        RecordingSink sink;
        ASSERT_TRUE(engine.CalculateWavelets(source, sink));
        const std::size_t n = source.SampleCount();
        const float* y = engine.Luminance()->ImageDataPtr();
        // Whole planes are compared as vectors; chroma and levels go sample by sample, so a
        // failure names its level.
        ASSERT_EQ(std::vector<float>(y, y + n),
                  std::vector<float>(planes.y->ImageDataPtr(), planes.y->ImageDataPtr() + n));
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(engine.ChromaU()->ImageDataPtr()[i], planes.u->ImageDataPtr()[i]);
            ASSERT_EQ(engine.ChromaV()->ImageDataPtr()[i], planes.v->ImageDataPtr()[i]);
            for (std::int32_t k = 0; k < kLayerCount; ++k) {
                ASSERT_EQ(engine.Layer(k)->ImageDataPtr()[i], planes.level[k]->ImageDataPtr()[i])
                    << "level " << k + 1 << " sample " << i;
            }
        }
        for (const KavelSettings& s : settings) {
            TDataContainerRGB expected(width, height);
            literal::DoProcessing(planes, s, expected);

            TDataContainerRGB preview_data(width, height);
            testing::CopyContainer(source, preview_data);
            image::Bitmap24 bitmap;
            RecordingSink preview_sink;
            // The preview run fills the bitmap, which must match MakePreviewBitmap of the
            // container it left behind, padding bytes included (Stride times height).
            ASSERT_TRUE(engine.DoProcessing(preview_data, s, true, preview_sink, &bitmap));
            const image::Bitmap24 drawn = tessel::MakePreviewBitmap(preview_data);
            ASSERT_TRUE(
                std::equal(bitmap.Data(), bitmap.Data() + bitmap.Stride() * height, drawn.Data()));

            TDataContainerRGB final_data(width, height);
            testing::CopyContainer(source, final_data);
            // The final run passes no bitmap and must give the literal engine's floats.
            ASSERT_TRUE(engine.DoProcessing(final_data, s, false, sink, nullptr));
            for (std::int32_t j = 0; j < height; ++j) {
                for (std::int32_t i = 0; i < width; ++i) {
                    const image::TRGB96Pixel got = final_data.GetPixel(i, j);
                    const image::TRGB96Pixel want = expected.GetPixel(i, j);
                    ASSERT_EQ(got.Red, want.Red) << i << "," << j;
                    ASSERT_EQ(got.Green, want.Green) << i << "," << j;
                    ASSERT_EQ(got.Blue, want.Blue) << i << "," << j;
                    // Preview and final runs must write identical floats into their containers.
                    const image::TRGB96Pixel seen = preview_data.GetPixel(i, j);
                    ASSERT_EQ(seen.Red, got.Red);
                    ASSERT_EQ(seen.Green, got.Green);
                    ASSERT_EQ(seen.Blue, got.Blue);
                }
            }
        }
    }
}

// All gains 0 give each pixel rebuilt from its own luminance (each term equals Y); all gains
// 5 give Y + (Y - L5), the details telescoping. Checked against the rebuild of that
// luminance with the stored chrominance.
TEST(KavelEngine, ZeroAndFiveGainsFollowTheirIdentities) {
    TDataContainerRGB source(31, 17);
    testing::Randomize(source, 4);
    // Set after randomizing, so that zero gains must give this grey pixel back exactly (checked at
    // the end).
    source.SetPixel(3, 2, {0.5f, 0.5f, 0.5f});
    KavelEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    struct Case {
        float gain;
        float tolerance;
    };
    // Gain 5 sums several rounded details, so it gets a ten times looser tolerance than gain 0.
    for (const Case c : {Case{0.0f, 2e-7f}, Case{5.0f, 2e-6f}}) {
        TDataContainerRGB result(31, 17);
        testing::CopyContainer(source, result);
        ASSERT_TRUE(engine.DoProcessing(result, Gains(c.gain, c.gain, c.gain, c.gain, c.gain),
                                        false, sink, nullptr));
        for (std::int32_t y = 0; y < 17; ++y) {
            for (std::int32_t x = 0; x < 31; ++x) {
                const float lum = engine.Luminance()->GetPixel(x, y);
                const float l5 = engine.Layer(4)->GetPixel(x, y);
                // With every gain 5, each detail is weighted 5 / 5 = 1, and (Y - L1) + (L1 - L2) +
                // ... + (L4 - L5) telescopes to Y - L5.
                const float expected_lum = c.gain == 0.0f ? lum : lum + (lum - l5);
                const image::TRGB96Pixel want =
                    literal::Rebuild(expected_lum, engine.ChromaU()->GetPixel(x, y),
                                     engine.ChromaV()->GetPixel(x, y));
                const image::TRGB96Pixel got = result.GetPixel(x, y);
                ASSERT_NEAR(got.Red, want.Red, c.tolerance) << c.gain << " " << x << "," << y;
                ASSERT_NEAR(got.Green, want.Green, c.tolerance) << c.gain << " " << x << "," << y;
                ASSERT_NEAR(got.Blue, want.Blue, c.tolerance) << c.gain << " " << x << "," << y;
            }
        }
        if (c.gain == 0.0f) {
            const image::TRGB96Pixel grey = result.GetPixel(3, 2);
            EXPECT_EQ(grey.Red, 0.5f);
            EXPECT_EQ(grey.Green, 0.5f);
            EXPECT_EQ(grey.Blue, 0.5f);
        }
    }
}

// A 1 by 1 image: every level is the pixel, every detail 0, so any gains give the pixel back
// as all gains 0 do.
TEST(KavelEngine, OnePixelImage) {
    TDataContainerRGB source(1, 1);
    source.SetPixel(0, 0, {0.8f, 0.3f, 0.1f});
    KavelEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    for (std::int32_t k = 0; k < kLayerCount; ++k) {
        // With one pixel, every clamped neighbourhood is that pixel, so each level equals Y.
        EXPECT_EQ(engine.Layer(k)->GetPixel(0, 0), engine.Luminance()->GetPixel(0, 0));
    }
    TDataContainerRGB zero(1, 1), full(1, 1);
    testing::CopyContainer(source, zero);
    testing::CopyContainer(source, full);
    ASSERT_TRUE(engine.DoProcessing(zero, Gains(0, 0, 0, 0, 0), false, sink, nullptr));
    // All details are 0, so maximum gains with the cap must match zero gains exactly.
    ASSERT_TRUE(
        engine.DoProcessing(full, Gains(100, 100, 100, 100, 100, true), false, sink, nullptr));
    EXPECT_EQ(full.GetPixel(0, 0).Red, zero.GetPixel(0, 0).Red);
    EXPECT_EQ(full.GetPixel(0, 0).Green, zero.GetPixel(0, 0).Green);
    EXPECT_EQ(full.GetPixel(0, 0).Blue, zero.GetPixel(0, 0).Blue);
    // The luminance and chroma round trip gives back the source red only to within 1e-3.
    EXPECT_NEAR(zero.GetPixel(0, 0).Red, 0.8f, 1e-3f);
}

// "Suppress halos" holds brightening at 1.33 Y plus 0.0001 of the excess, so a black pixel
// is brightened by no more than 0.0001 of what it would get; darkening is never held.
TEST(KavelEngine, SuppressHalosHoldsBrighteningOnly) {
    // Grey image, 0.2 background; a 0.5 dot at (6, 6) (brightened by layer 1) inside a dark
    // frame; a black pixel at (16, 6) ringed by white (brightened by layer 2); a 0.1 pixel
    // at (26, 6) ringed by 0.9 (darkened by layer 1).
    const std::int32_t width = 33, height = 13;
    TDataContainerRGB source(width, height);
    // A 0.2 background, with each 3 by 3 ring drawn first and its centre overwritten after.
    testing::Fill(source, {0.2f, 0.2f, 0.2f});
    auto grey = [&](std::int32_t x, std::int32_t y, float v) { source.SetPixel(x, y, {v, v, v}); };
    for (std::int32_t j = -1; j <= 1; ++j) {
        for (std::int32_t i = -1; i <= 1; ++i) {
            grey(6 + i, 6 + j, 0.05f);
            grey(16 + i, 6 + j, 1.0f);
            grey(26 + i, 6 + j, 0.9f);
        }
    }
    grey(6, 6, 0.5f);
    grey(16, 6, 0.0f);
    grey(26, 6, 0.1f);
    struct Case {
        std::int32_t x;
        KavelSettings gains;
        bool brightened;
    };
    const Case cases[] = {
        {6, Gains(100, 0, 0, 0, 0), true},
        {16, Gains(0, 100, 0, 0, 0), true},
        {26, Gains(100, 0, 0, 0, 0), false},
    };
    KavelEngine engine;
    RecordingSink sink;
    // The planes depend only on the source, so one pre-calculation serves all three cases.
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TDataContainerRGB free(width, height), held(width, height);
        testing::CopyContainer(source, free);
        testing::CopyContainer(source, held);
        KavelSettings suppress = c.gains;
        suppress.SuppressHalos = true;
        ASSERT_TRUE(engine.DoProcessing(free, c.gains, false, sink, nullptr));
        ASSERT_TRUE(engine.DoProcessing(held, suppress, false, sink, nullptr));
        // This is the unsharpened luminance of the pixel under test.
        const float input = engine.Luminance()->GetPixel(c.x, 6);
        // The luminance before the cap, from the planes: Y plus a fifth of the weighted details.
        float brightened = input;
        float previous = input;
        for (std::int32_t k = 0; k < kLayerCount; ++k) {
            const float level = engine.Layer(k)->GetPixel(c.x, 6);
            // Each detail is the previous level minus this one, times gain / 5; gain 100 on level
            // 1 alone gives Y + 20 (Y - L1).
            brightened += (previous - level) * c.gains.Sharpening[k] / 5.0f;
            previous = level;
        }
        const float raw = Grey(free, c.x, 6);
        const float capped = Grey(held, c.x, 6);
        // For a darkened pixel, the cap must leave the result exactly as without it.
        if (!c.brightened) {
            EXPECT_LT(raw, input);
            EXPECT_EQ(capped, raw);
            continue;
        }
        // The product is taken in double and stored as float.
        const float limit = static_cast<float>(input * 1.33);
        // Ensures the case really goes past the cap, by more than 0.05.
        ASSERT_GT(brightened, limit + 0.05f);
        EXPECT_GT(raw, limit + 0.05f);
        // Only 0.0001 of the excess over the limit survives: input 0.5 gives limit 0.665, and a
        // brightened 1.665 would be held at 0.6651.
        EXPECT_NEAR(capped, limit + (brightened - limit) * 0.0001f, 1e-5f);
        // A black pixel has limit 0, so all it keeps is 0.0001 of its brightening.
        if (input == 0.0f) {
            EXPECT_LE(capped, brightened * 0.0001f + 1e-6f);
        }
    }
}

TEST(KavelEngine, PostsItsMessagesInOrder) {
    for (std::int32_t height : {25, 7}) {
        SCOPED_TRACE(height);
        TDataContainerRGB source(5, height);
        testing::Randomize(source, 2);
        KavelEngine engine;
        RecordingSink sink;
        ASSERT_TRUE(engine.CalculateWavelets(source, sink));
        // The pre-calculation posts the same six steps for both heights, ending with the ready
        // message.
        EXPECT_EQ(sink.posts, (Posts{{kMsgProgress, 15},
                                     {kMsgProgress, 30},
                                     {kMsgProgress, 45},
                                     {kMsgProgress, 60},
                                     {kMsgProgress, 75},
                                     {kMsgProgress, 100},
                                     {kMsgWaveletsReady, 0}}));
        RecordingSink final_sink;
        ASSERT_TRUE(engine.DoProcessing(source, Gains(10, 0, 0, 0, 0), false, final_sink, nullptr));
        Posts expected;
        // 25 rows report every second row; an image lower than 10 rows reports every row.
        const std::int32_t step = height >= 10 ? height / 10 : 1;
        for (std::int32_t y = 0; y < height; y += step) {
            expected.emplace_back(kMsgProgress, RecombinationProgress(y, height));
        }
        expected.emplace_back(kMsgProcessingDone, 0);
        EXPECT_EQ(final_sink.posts, expected);
        RecordingSink preview_sink;
        image::Bitmap24 bitmap;
        ASSERT_TRUE(
            engine.DoProcessing(source, Gains(10, 0, 0, 0, 0), true, preview_sink, &bitmap));
        // The preview run posts no progress, only the done message.
        EXPECT_EQ(preview_sink.posts, (Posts{{kMsgProcessingDone, 0}}));
    }
}

TEST(KavelEngine, ProgressRowsAndValues) {
    struct Case {
        std::int32_t y, height;
        bool reports;
        int percent;
    };
    // IsProgressRow matches the step of 693 (6 of 25 is a multiple of 2, while 15 of 200 is not a
    // multiple of 20). The table's halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8
    // is 37.5 and gives 38, and 15/200 is 7.5 and gives 8.
    const Case cases[] = {{0, 100, true, 0},  {10, 100, true, 10}, {11, 100, false, 11},
                          {5, 25, false, 20}, {6, 25, true, 24},   {1, 8, true, 12},
                          {3, 8, true, 38},   {0, 1, true, 0},     {15, 200, false, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsProgressRow(c.y, c.height), c.reports) << c.y << "/" << c.height;
        EXPECT_EQ(RecombinationProgress(c.y, c.height), c.percent) << c.y << "/" << c.height;
    }
}

// Asked to stop at any of its checks, the pre-calculation posts nothing more and leaves
// nothing ready; a recombination then refuses to run and posts nothing.
TEST(KavelEngine, StopsAtEveryCheck) {
    TDataContainerRGB source(40, 30);
    testing::Randomize(source, 6);
    for (std::int64_t stop_after : {0, 1, 2, 3, 5, 8}) {
        SCOPED_TRACE(stop_after);
        KavelEngine engine;
        // Each value makes the sink ask for a stop at a different point in the run.
        RecordingSink sink(stop_after);
        EXPECT_FALSE(engine.CalculateWavelets(source, sink));
        EXPECT_FALSE(engine.WaveletsReady());
        // Whatever was posted before the stop is progress only, never a ready message.
        for (const auto& post : sink.posts) EXPECT_EQ(post.first, kMsgProgress);
        RecordingSink later;
        image::Bitmap24 bitmap;
        // After a stopped pre-calculation, even a preview run refuses and writes nothing to the
        // sink.
        EXPECT_FALSE(engine.DoProcessing(source, Gains(1, 1, 1, 1, 1), true, later, &bitmap));
        EXPECT_TRUE(later.posts.empty());
    }
}

// A recombination on a container of another size than the levels' reads nothing out of
// bounds: it refuses and leaves the container as it is.
TEST(KavelEngine, RecombinationOfAnotherSizeIsRefused) {
    TDataContainerRGB section(20, 20);
    testing::Randomize(section, 7);
    KavelEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(section, sink));
    // Only the width differs from the levels' 20 by 20.
    TDataContainerRGB other(30, 20);
    testing::Randomize(other, 8);
    TDataContainerRGB untouched(30, 20);
    testing::CopyContainer(other, untouched);
    RecordingSink later;
    EXPECT_FALSE(engine.DoProcessing(other, Gains(50, 0, 0, 0, 0), false, later, nullptr));
    EXPECT_TRUE(later.posts.empty());
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 30; ++x) {
            // Red alone is compared, as a sample of the untouched container.
            ASSERT_EQ(other.GetPixel(x, y).Red, untouched.GetPixel(x, y).Red);
        }
    }
}

// A second pre-calculation of the same size reuses the planes; one of another size makes
// new ones.
TEST(KavelEngine, PlanesAreReusedForTheSameSize) {
    TDataContainerRGB a(50, 40), b(50, 40), c(41, 40);
    testing::Randomize(a, 1);
    testing::Randomize(b, 2);
    testing::Randomize(c, 3);
    KavelEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(a, sink));
    const float* luminance = engine.Luminance()->ImageDataPtr();
    const float* level5 = engine.Layer(4)->ImageDataPtr();
    ASSERT_TRUE(engine.CalculateWavelets(b, sink));
    // Same size: the plane buffers keep their addresses.
    EXPECT_EQ(engine.Luminance()->ImageDataPtr(), luminance);
    EXPECT_EQ(engine.Layer(4)->ImageDataPtr(), level5);
    ASSERT_TRUE(engine.CalculateWavelets(c, sink));
    EXPECT_EQ(engine.Luminance()->Width(), 41);
}

// A source whose planes could not be allocated fails the pre-calculation: bad_alloc, the
// failure message, and no planes left behind, even when earlier ones were ready.
TEST(KavelEngine, SourceWithoutPlanesFails) {
    TDataContainerRGB source(6, 5);
    testing::Randomize(source, 1);
    // 2^30 by 2^30 samples cannot be allocated, so the container reports itself invalid.
    TDataContainerRGB missing(1 << 30, 1 << 30);  // refused by the allocator
    ASSERT_FALSE(missing.IsValid());
    KavelEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    RecordingSink failing;
    // The failure posts only WaveletsFailed, throws bad_alloc, and drops the planes made by the
    // earlier success.
    EXPECT_THROW(engine.CalculateWavelets(missing, failing), std::bad_alloc);
    EXPECT_EQ(failing.posts, (Posts{{kMsgWaveletsFailed, 0}}));
    EXPECT_FALSE(engine.WaveletsReady());
    EXPECT_EQ(engine.Luminance(), nullptr);
    EXPECT_EQ(engine.Layer(0), nullptr);
    image::Bitmap24 bitmap;
    EXPECT_FALSE(engine.DoProcessing(source, Gains(1, 1, 1, 1, 1), true, failing, &bitmap));
}

// The most a slider can do, on extreme pixels, stays a number in [0, 1].
TEST(KavelEngine, ExtremeSettingsGiveNoNaN) {
    TDataContainerRGB source(33, 17);
    testing::Randomize(source, 13);
    KavelEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    for (bool suppress : {false, true}) {
        TDataContainerRGB result(33, 17);
        testing::CopyContainer(source, result);
        ASSERT_TRUE(engine.DoProcessing(result, Gains(100, 100, 100, 100, 100, suppress), false,
                                        sink, nullptr));
        for (const float* plane : {result.RedPlane(), result.GreenPlane(), result.BluePlane()}) {
            for (std::size_t i = 0; i < result.SampleCount(); ++i) {
                // Written so that a NaN, which fails both comparisons, also fails the check.
                ASSERT_TRUE(plane[i] >= 0.0f && plane[i] <= 1.0f) << plane[i];
            }
        }
    }
}

TEST(KavelEngine, ResultDoesNotDependOnThreads) {
    TDataContainerRGB source(211, 97);
    testing::Randomize(source, 17);
    // Sets the thread count for both stages, which run in place on result, and restores the count
    // before returning.
    auto run = [&](int threads) {
        const int before = ParallelThreadCount();
        SetParallelThreadCount(threads);
        TDataContainerRGB result(211, 97);
        testing::CopyContainer(source, result);
        KavelEngine engine;
        NullJobSink sink;
        EXPECT_TRUE(engine.CalculateWavelets(result, sink));
        EXPECT_TRUE(
            engine.DoProcessing(result, Gains(30, 60, 0, 10, 5, true), false, sink, nullptr));
        SetParallelThreadCount(before);
        return std::vector<float>(result.RedPlane(), result.RedPlane() + result.SampleCount());
    };
    // Only the red plane is compared across one and four threads.
    EXPECT_EQ(run(1), run(4));
}

TEST(KavelSettings, SliderValuesAreTheGains) {
    // Slider values become float gains unchanged, in order, with the flag copied to SuppressHalos.
    const KavelSettings s = SettingsFromAdjustments({33.3, 100, 0, 1, 50}, true);
    EXPECT_EQ(s.Sharpening[0], 33.3f);
    EXPECT_EQ(s.Sharpening[1], 100.0f);
    EXPECT_EQ(s.Sharpening[2], 0.0f);
    EXPECT_EQ(s.Sharpening[3], 1.0f);
    EXPECT_EQ(s.Sharpening[4], 50.0f);
    EXPECT_TRUE(s.SuppressHalos);
}

}  // namespace
}  // namespace corvex::kavel
