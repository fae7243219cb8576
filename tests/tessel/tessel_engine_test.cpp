/*
 * Tests TesselEngine, which first pre-calculates a luminance plane and kLayerCount layers with
 * CalculateWavelets, then recombines them with DoProcessing under given gains. DoProcessing writes
 * either into the container or, in preview mode, into a bitmap. The results are held bit for bit
 * to the literal engine at each available SIMD level. The tests also cover the messages posted to
 * the sink, refusal when no layers of the right size exist, stopped and failing pre-calculations,
 * and extreme gains. The helpers IsProgressRow, RecombinationProgress and SettingsFromAdjustments
 * are checked as well.
 */
#include "plugins/tessel/tessel_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "platform/cpu_dispatch.h"
#include "tests/tessel/literal_tessel.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::tessel {
namespace {

using image::TDataContainerRGB;
using testing::RecordingSink;
using Posts = std::vector<std::pair<std::uint32_t, std::intptr_t>>;

// Every test that loops over filters runs all four shapes.
constexpr TTSLFilter kFilters[] = {TTSLFilter::TSL_GAUSSIAN, TTSLFilter::TSL_EXPONENTIAL,
                                   TTSLFilter::TSL_LORENTZIAN, TTSLFilter::TSL_CAUCHY};

// The filter field is fixed at Lorentzian. The tests choose the layers' filter through
// CalculateWavelets instead.
TTSLSettings Gains(float d1, float d2, float d3, float d4, float d5, float halo) {
    return {d1, d2, d3, d4, d5, halo, TTSLFilter::TSL_LORENTZIAN};
}

// Compares byte for byte, three bytes per pixel. ASSERT stops at the first difference, so one bad
// pixel gives one failure, not thousands.
void ExpectSameBitmap(const image::Bitmap24& a, const image::Bitmap24& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (std::int32_t y = 0; y < a.Height(); ++y) {
        for (std::int32_t x = 0; x < 3 * a.Width(); ++x) {
            ASSERT_EQ(a.ScanLine(y)[x], b.ScanLine(y)[x]) << "byte " << x << " row " << y;
        }
    }
}

// Exact float equality is used. The loop takes its size from a only, so callers pass containers of
// equal size.
void ExpectSameContainer(const TDataContainerRGB& a, const TDataContainerRGB& b) {
    for (std::int32_t y = 0; y < a.Height(); ++y) {
        for (std::int32_t x = 0; x < a.Width(); ++x) {
            const image::TRGB96Pixel p = a.GetPixel(x, y);
            const image::TRGB96Pixel q = b.GetPixel(x, y);
            ASSERT_EQ(p.Red, q.Red) << x << "," << y;
            ASSERT_EQ(p.Green, q.Green) << x << "," << y;
            ASSERT_EQ(p.Blue, q.Blue) << x << "," << y;
        }
    }
}

// The layers, the preview and the final result equal the literal engine's bit for bit.
TEST(TesselEngine, EqualsLiteralEngine) {
    // A single pixel, a single column and a single row exercise the blur edges where the whole
    // kernel hangs outside the image.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, 9},   {9, 1},
                                                           {7, 7}, {37, 23}, {120, 67}};
    const TTSLSettings settings[] = {Gains(1.2f, 0.5f, 0.0f, 2.0f, 0.3f, 0.0f),
                                     Gains(2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 100.0f),
                                     Gains(0.666f, 0.0f, 1.0f, 0.0f, 0.02f, 37.0f)};
    // Levels that UseSimdLevel rejects are skipped, so the test passes on any CPU and checks
    // whatever it can run.
    for (const char* set : {"sse2", "avx2", "avx512f"}) {
        if (!UseSimdLevel(set)) continue;
        for (auto [width, height] : sizes) {
            TDataContainerRGB source(width, height);
            // The seed depends on the size, so each size gets different data.
            testing::Randomize(source, width * 7 + height);
            for (TTSLFilter filter : kFilters) {
                SCOPED_TRACE(::testing::Message() << width << "x" << height << " filter "
                                                  << static_cast<int>(filter) << " " << set);
                const literal::Layers layers = literal::CalculateWavelets(source, filter);
                TesselEngine engine;
                RecordingSink sink;
                ASSERT_TRUE(engine.CalculateWavelets(source, filter, sink));
                const float* y = engine.Luminance()->ImageDataPtr();
                // The luminance plane is compared as an exact float vector over the literal
                // plane's length.
                ASSERT_EQ(std::vector<float>(y, y + layers.y.v.size()), layers.y.v);
                for (std::int32_t k = 0; k < kLayerCount; ++k) {
                    const float* l = engine.Layer(k)->ImageDataPtr();
                    ASSERT_EQ(std::vector<float>(l, l + layers.layer[k].v.size()),
                              layers.layer[k].v)
                        << "layer " << k;
                }
                // Several settings are recombined from the same layers in preview mode. This also
                // shows that recombination does not alter the layers.
                for (const TTSLSettings& s : settings) {
                    TDataContainerRGB expected(width, height);
                    literal::DoProcessing(source, layers, s, expected);
                    image::Bitmap24 bitmap;
                    ASSERT_TRUE(engine.DoProcessing(source, s, true, sink, &bitmap));
                    ExpectSameBitmap(bitmap, literal::MakePreviewBitmap(expected));
                }
                // The final path (preview false, no bitmap) writes into the container it is given,
                // so result starts as a copy of the source.
                TDataContainerRGB expected(width, height);
                literal::DoProcessing(source, layers, settings[0], expected);
                TDataContainerRGB result(width, height);
                testing::CopyContainer(source, result);
                ASSERT_TRUE(engine.DoProcessing(result, settings[0], false, sink, nullptr));
                ExpectSameContainer(result, expected);
            }
        }
    }
    // Called with nullptr after the loops so the level chosen last is not left in force for later
    // tests.
    UseSimdLevel(nullptr);
}

// With all gains 0 the output is the input up to the conversion coefficients.
TEST(TesselEngine, ZeroGainsGiveTheInputBack) {
    TDataContainerRGB source(9, 4);
    testing::Fill(source, {0.5f, 0.5f, 0.5f});
    source.SetPixel(3, 2, {1.0f, 0.0f, 0.0f});
    TesselEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, TTSLFilter::TSL_GAUSSIAN, sink));
    // With preview false, the recombination overwrites source itself.
    ASSERT_TRUE(engine.DoProcessing(source, Gains(0, 0, 0, 0, 0, 0), false, sink, nullptr));
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 9; ++x) {
            // The red pixel is checked separately because the colour conversion does not return it
            // exactly.
            if (x == 3 && y == 2) continue;
            const image::TRGB96Pixel p = source.GetPixel(x, y);
            EXPECT_EQ(p.Red, 0.5f);
            EXPECT_EQ(p.Green, 0.5f);
            EXPECT_EQ(p.Blue, 0.5f);
        }
    }
    // Red comes back as (1.0001, -0.00025, 0.000296), held to [0, 1].
    const image::TRGB96Pixel red = source.GetPixel(3, 2);
    EXPECT_EQ(red.Red, 1.0f);
    EXPECT_EQ(red.Green, 0.0f);
    EXPECT_NEAR(red.Blue, 0.000296f, 1e-7f);
}

// A grey step: "Halo Reduction" 100 (Halo 0) holds brightening at 1.15 times the luminance,
// 0 (Halo 100) lets the whole overshoot through; black is never brightened.
TEST(TesselEngine, HaloLimitHoldsBrightening) {
    const std::int32_t width = 40, height = 6;
    TDataContainerRGB source(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Three flat bands (0 for x below 10, 0.2 up to x 24, 0.7 from x 25) give two steps,
            // where sharpening overshoots.
            const float v = x < 10 ? 0.0f : x < 25 ? 0.2f : 0.7f;
            source.SetPixel(x, y, {v, v, v});
        }
    }
    TesselEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, TTSLFilter::TSL_CAUCHY, sink));
    for (float halo : {0.0f, 100.0f}) {
        SCOPED_TRACE(halo);
        TDataContainerRGB result(width, height);
        testing::CopyContainer(source, result);
        // Only the first three layers get gain 2, the largest a slider gives.
        ASSERT_TRUE(engine.DoProcessing(result, Gains(2, 2, 2, 0, 0, halo), false, sink, nullptr));
        float largest_excess = 0.0f;
        for (std::int32_t x = 0; x < width; ++x) {
            const float in = source.GetPixel(x, 0).Red;
            const float out = result.GetPixel(x, 0).Red;
            // The limit is 1.15 times the input, for example 0.23 for 0.2 and 0.805 for 0.7. A
            // pixel at 0 has limit 0, so it may not brighten at all.
            const float limit = static_cast<float>(in + in * 0.15);
            if (in == 0.0f) {
                EXPECT_EQ(out, 0.0f) << x;
            }
            largest_excess = std::max(largest_excess, out - limit);
        }
        // With Halo 0, any overshoot beyond 1e-6 fails. With Halo 100, an overshoot of more than
        // 0.05 must appear somewhere, which shows the limit is what held it.
        if (halo == 0.0f) {
            EXPECT_LE(largest_excess, 1e-6f);
        } else {
            EXPECT_GT(largest_excess, 0.05f);
        }
    }
}

TEST(TesselEngine, ProgressRowsAndValues) {
    struct Case {
        std::int32_t y, height;
        bool reports;
        int percent;
    };
    // In these cases, rows 0 and 10 of 100 report but row 11 does not, and among 25 rows the even
    // ones report. Percentages are y * 100 / height to the nearest integer, with 1 of 8 (12.5)
    // giving 12 and 3 of 8 (37.5) giving 38.
    const Case cases[] = {
        {0, 100, true, 0},  {10, 100, true, 10}, {11, 100, false, 11}, {2, 25, true, 8},
        {3, 25, false, 12}, {1, 8, true, 12},    {3, 8, true, 38},     {0, 1, true, 0},
        {6, 7, true, 86},   {24, 25, true, 96},  {19, 20, false, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.y << " of " << c.height);
        EXPECT_EQ(IsProgressRow(c.y, c.height), c.reports);
        EXPECT_EQ(RecombinationProgress(c.y, c.height), c.percent);
    }
}

// The whole message sequence of a pre-calculation and a final recombination, for an image
// of 25 rows (a report every 2 rows) and of 7 rows (every row).
TEST(TesselEngine, PostsItsMessagesInOrder) {
    for (std::int32_t height : {25, 7}) {
        TDataContainerRGB source(5, height);
        testing::Randomize(source, 2);
        TesselEngine engine;
        RecordingSink sink;
        ASSERT_TRUE(engine.CalculateWavelets(source, TTSLFilter::TSL_EXPONENTIAL, sink));
        ASSERT_TRUE(engine.DoProcessing(source, Gains(1, 1, 1, 1, 1, 0), false, sink, nullptr));
        // The pre-calculation posts five progress steps of 20, then kMsgWaveletsReady with 0.
        Posts expected = {{kMsgProgress, 20}, {kMsgProgress, 40},  {kMsgProgress, 60},
                          {kMsgProgress, 80}, {kMsgProgress, 100}, {kMsgWaveletsReady, 0}};
        // The recombination's row reports follow, built from the same two helpers, so this list
        // holds for any height.
        for (std::int32_t y = 0; y < height; ++y) {
            if (IsProgressRow(y, height)) {
                expected.emplace_back(kMsgProgress, RecombinationProgress(y, height));
            }
        }
        expected.emplace_back(kMsgProcessingDone, 0);
        expected.emplace_back(kMsgProgress, 0);
        EXPECT_EQ(sink.posts, expected);
        // 25 rows give 13 reports (rows 0, 2, ..., 24) and 7 rows give 7. Each height adds 6
        // pre-calculation posts and the final done-plus-progress-0 pair.
        EXPECT_EQ(sink.posts.size(), height == 25 ? 6u + 13u + 2u : 6u + 7u + 2u);

        RecordingSink preview_sink;
        image::Bitmap24 bitmap;
        ASSERT_TRUE(
            engine.DoProcessing(source, Gains(1, 1, 1, 1, 1, 0), true, preview_sink, &bitmap));
        // A preview recombination posts no row progress, only the done message and progress 0.
        EXPECT_EQ(preview_sink.posts, (Posts{{kMsgProcessingDone, 0}, {kMsgProgress, 0}}));
    }
}

// Without ready layers of the source's size a recombination only posts progress 0 and
// touches nothing: before any pre-calculation, after a stopped one, and for another size.
TEST(TesselEngine, RecombinationWithoutLayersDoesNothing) {
    TDataContainerRGB source(12, 10);
    testing::Randomize(source, 8);
    TDataContainerRGB untouched(12, 10);
    testing::CopyContainer(source, untouched);
    TesselEngine engine;
    image::Bitmap24 bitmap;
    // Each refused call posts exactly one progress 0, so the two calls give two posts and nothing
    // else.
    auto expect_refused = [&](TDataContainerRGB& data) {
        RecordingSink sink;
        EXPECT_FALSE(engine.DoProcessing(data, Gains(2, 2, 2, 2, 2, 100), false, sink, nullptr));
        EXPECT_FALSE(engine.DoProcessing(data, Gains(2, 2, 2, 2, 2, 100), true, sink, &bitmap));
        EXPECT_EQ(sink.posts, (Posts{{kMsgProgress, 0}, {kMsgProgress, 0}}));
    };
    expect_refused(source);

    // Stopped before the start, in the first blur, and in the last layer's blur.
    for (std::int64_t questions : {0, 3, 9 + 2 * 4 * 10 + 10}) {
        RecordingSink stop(questions);
        EXPECT_FALSE(engine.CalculateWavelets(source, TTSLFilter::TSL_GAUSSIAN, stop));
        EXPECT_FALSE(engine.WaveletsReady());
        // A stopped run may have posted progress, but never kMsgWaveletsReady.
        for (const auto& [message, wparam] : stop.posts) EXPECT_EQ(message, kMsgProgress);
        // No stopped run leaves usable layers, whether it stopped early or late.
        expect_refused(source);
    }

    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, TTSLFilter::TSL_GAUSSIAN, sink));
    // The layers are ready but 12 x 10; one extra row is enough for a refusal.
    TDataContainerRGB other(12, 11);
    expect_refused(other);
    // None of the refused calls wrote into the source.
    ExpectSameContainer(source, untouched);
    // No refused preview call filled the bitmap.
    EXPECT_TRUE(bitmap.Empty());
}

// A worker keeps the layers and re-runs only the recombination on every slider change; the
// result equals a fresh pre-calculation and recombination with the last settings.
TEST(TesselEngine, RecombinationAfterPreCalculationEqualsFullRun) {
    TDataContainerRGB source(64, 48);
    testing::Randomize(source, 21);
    const TTSLSettings last = Gains(0.4f, 1.6f, 0.2f, 0.0f, 1.0f, 25.0f);

    TesselEngine kept;
    RecordingSink sink;
    image::Bitmap24 bitmap;
    ASSERT_TRUE(kept.CalculateWavelets(source, TTSLFilter::TSL_GAUSSIAN, sink));
    // The second pre-calculation, with another filter, must replace the Gaussian layers
    // completely.
    ASSERT_TRUE(kept.CalculateWavelets(source, TTSLFilter::TSL_CAUCHY, sink));
    // These recombinations must leave the layers as they were, so only the last settings decide
    // the final bitmap.
    for (const TTSLSettings& s : {Gains(2, 0, 0, 0, 0, 0), Gains(0, 0, 0, 0, 2, 100), last}) {
        ASSERT_TRUE(kept.DoProcessing(source, s, true, sink, &bitmap));
    }

    TesselEngine fresh;
    image::Bitmap24 fresh_bitmap;
    ASSERT_TRUE(fresh.CalculateWavelets(source, TTSLFilter::TSL_CAUCHY, sink));
    ASSERT_TRUE(fresh.DoProcessing(source, last, true, sink, &fresh_bitmap));
    ExpectSameBitmap(bitmap, fresh_bitmap);

    TDataContainerRGB kept_final(64, 48), fresh_final(64, 48);
    testing::CopyContainer(source, kept_final);
    testing::CopyContainer(source, fresh_final);
    // Both engines then write the final result into copies of the source, which must match
    // exactly.
    ASSERT_TRUE(kept.DoProcessing(kept_final, last, false, sink, nullptr));
    ASSERT_TRUE(fresh.DoProcessing(fresh_final, last, false, sink, nullptr));
    ExpectSameContainer(kept_final, fresh_final);
}

TEST(TesselEngine, ExtremeSettingsGiveNoNaN) {
    TDataContainerRGB source(33, 17);
    testing::Randomize(source, 13);
    for (TTSLFilter filter : kFilters) {
        TesselEngine engine;
        RecordingSink sink;
        ASSERT_TRUE(engine.CalculateWavelets(source, filter, sink));
        for (float halo : {0.0f, 100.0f}) {
            TDataContainerRGB result(33, 17);
            testing::CopyContainer(source, result);
            // Gain 2 on every layer is the largest the sliders give.
            ASSERT_TRUE(
                engine.DoProcessing(result, Gains(2, 2, 2, 2, 2, halo), false, sink, nullptr));
            for (const float* plane :
                 {result.RedPlane(), result.GreenPlane(), result.BluePlane()}) {
                for (std::size_t i = 0; i < result.SampleCount(); ++i) {
                    // A NaN fails both comparisons, so this also catches NaN, not only values out
                    // of range.
                    ASSERT_TRUE(plane[i] >= 0.0f && plane[i] <= 1.0f) << plane[i];
                }
            }
        }
    }
}

// A source whose planes could not be allocated fails the pre-calculation with bad_alloc and
// leaves no layers behind, even when earlier layers were ready.
TEST(TesselEngine, SourceWithoutPlanesFails) {
    TDataContainerRGB source(6, 5);
    testing::Randomize(source, 1);
    // A container of 2^30 by 2^30 whose planes could not be allocated, which IsValid reports.
    TDataContainerRGB missing(1 << 30, 1 << 30);  // refused by the allocator
    ASSERT_FALSE(missing.IsValid());
    TesselEngine engine;
    RecordingSink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, TTSLFilter::TSL_LORENTZIAN, sink));
    RecordingSink failing;
    // The throw happens before any message is posted.
    EXPECT_THROW(engine.CalculateWavelets(missing, TTSLFilter::TSL_LORENTZIAN, failing),
                 std::bad_alloc);
    EXPECT_TRUE(failing.posts.empty());
    // The layers of the earlier successful run are dropped, so the luminance plane is gone too.
    EXPECT_FALSE(engine.WaveletsReady());
    EXPECT_EQ(engine.Luminance(), nullptr);
    image::Bitmap24 bitmap;
    // Recombination is refused because no layers remain.
    EXPECT_FALSE(engine.DoProcessing(source, Gains(1, 1, 1, 1, 1, 0), true, failing, &bitmap));
}

TEST(TesselEngine, EmptyImageCompletes) {
    TDataContainerRGB empty(0, 0);
    TesselEngine engine;
    RecordingSink sink;
    // A 0 x 0 image succeeds in both steps and leaves the bitmap empty.
    EXPECT_TRUE(engine.CalculateWavelets(empty, TTSLFilter::TSL_LORENTZIAN, sink));
    image::Bitmap24 bitmap;
    EXPECT_TRUE(engine.DoProcessing(empty, Gains(1, 1, 1, 1, 1, 0), true, sink, &bitmap));
    EXPECT_TRUE(bitmap.Empty());
}

// Each gain is the slider value divided by 50, so 100 gives 2, 1 gives 0.02 and 50 gives 1. Halo
// is 100 minus the reduction. An empty array gives all gains 0 and, with reduction 0, Halo 100.
TEST(SettingsFromAdjustments, GainsAreValueOverFiftyAndHaloTheRest) {
    const TTSLSettings s =
        SettingsFromAdjustments({33.3, 100, 0, 1, 50}, 100, TTSLFilter::TSL_CAUCHY);
    EXPECT_EQ(s.D1, static_cast<float>(33.3 / 50.0));
    EXPECT_EQ(s.D2, 2.0f);
    EXPECT_EQ(s.D3, 0.0f);
    EXPECT_EQ(s.D4, 0.02f);
    EXPECT_EQ(s.D5, 1.0f);
    EXPECT_EQ(s.Halo, 0.0f);
    EXPECT_EQ(s.Filter, TTSLFilter::TSL_CAUCHY);
    EXPECT_EQ(SettingsFromAdjustments({}, 0, TTSLFilter::TSL_GAUSSIAN).Halo, 100.0f);
}

}  // namespace
}  // namespace corvex::tessel
