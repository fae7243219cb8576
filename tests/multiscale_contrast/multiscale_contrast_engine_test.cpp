#include "plugins/Multiscale/multiscale_contrast_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include "image/yuv_matrix.h"
#include "platform/parallel_for.h"
#include "plugins/Multiscale/contrast_recombination.h"
#include "platform/cpu_dispatch.h"
#include "plugins/tessel/preview_bitmap.h"
#include "tests/multiscale_contrast/literal_multiscale_contrast.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::multiscale_contrast {
namespace {

using image::TDataContainerRGB;
using Report = std::tuple<std::uint32_t, std::intptr_t, std::intptr_t>;

// Records every report with both parameters; asks to stop from its (stop_after + 1)-th
// question on (never when -1).
class Sink final : public JobSink {
  public:
    explicit Sink(std::int64_t stop_after = -1) : stop_after_(stop_after) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
        std::lock_guard lock(mutex_);
        posts.emplace_back(message, wparam, lparam);
    }
    bool Terminated() const override {
        return stop_after_ >= 0 && questions_.fetch_add(1) >= stop_after_;
    }
    std::vector<Report> posts;

  private:
    std::int64_t stop_after_;
    mutable std::atomic<std::int64_t> questions_{0};
    std::mutex mutex_;
};

TMultiscaleContrastSettings Settings(float small, float medium, float large, float strength = 50,
                                     bool protect = true) {
    TMultiscaleContrastSettings s;
    StoreBandValues(s.Type, TProcessingRange::PR_GLOBAL, small, medium, large);
    s.Strength = strength;
    s.ProtectEdges = protect;
    return s;
}

TMultiscaleContrastSettings Ranges() {
    TMultiscaleContrastSettings s;
    StoreBandValues(s.Type, TProcessingRange::PR_SHADOWS, 100, 0, 35);
    StoreBandValues(s.Type, TProcessingRange::PR_MIDTONES, 12.5f, 70, 0);
    StoreBandValues(s.Type, TProcessingRange::PR_HIGHLIGHTS, 0, 3, 90);
    s.Strength = 83;
    s.ProtectEdges = false;
    return s;
}

literal::Plane Copy(const image::TDataContainer& c) {
    literal::Plane p(c.Width(), c.Height());
    std::copy_n(c.ImageDataPtr(), p.v.size(), p.v.data());
    return p;
}

// The planes and the recombination against the plain rendering: luminance, chrominance
// and edge map bit for bit, the smoothings within a float rounding (their couplings come
// from m^0.6 / sigma^1.2 instead of the power of the square root, which may move a
// coupling by its last bit),
// and the recombination of the engine's own planes within the last bit of a float (a byte
// of the preview within 1), preview and final alike, on every instruction set.
TEST(MultiscaleContrastEngine, EqualsLiteral) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {2, 2},   {7, 7},
                                                           {1, 9}, {37, 23}, {90, 61}};
    const TMultiscaleContrastSettings settings[] = {Settings(50, 30, 20), Settings(1, 100, 0, 0),
                                                    Settings(0, 0, 64, 100, false), Ranges()};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        TDataContainerRGB source(w, h);
        tessel::testing::Randomize(source, static_cast<std::uint32_t>(w * 31 + h));
        const literal::Planes expected = literal::CalculateWavelets(source);
        MultiscaleContrastEngine engine;
        Sink sink;
        ASSERT_TRUE(engine.CalculateWavelets(source, sink));
        ASSERT_EQ(Copy(*engine.Luminance()).v, expected.y.v);
        ASSERT_EQ(Copy(*engine.EdgeMap()).v, expected.edges.e.v);
        EXPECT_EQ(engine.EdgeMax(), expected.edges.edge_max);
        const literal::Plane* layers[3] = {&expected.layer1, &expected.layer3, &expected.layer5};
        for (std::int32_t k = 0; k < 3; ++k) {
            const literal::Plane got = Copy(*engine.Layer(k));
            for (std::size_t i = 0; i < got.v.size(); ++i) {
                ASSERT_NEAR(got.v[i], layers[k]->v[i], 2e-6f) << "layer " << k << " sample " << i;
            }
        }
        literal::Planes own = expected;
        own.layer1 = Copy(*engine.Layer(0));
        own.layer3 = Copy(*engine.Layer(1));
        own.layer5 = Copy(*engine.Layer(2));
        for (const char* set : {"sse2", "avx2", "avx512f"}) {
            if (!UseSimdLevel(set)) continue;
            for (const TMultiscaleContrastSettings& s : settings) {
                SCOPED_TRACE(set);
                TDataContainerRGB want(w, h);
                literal::DoProcessing(own, s, want);
                image::Bitmap24 bitmap;
                ASSERT_TRUE(engine.DoProcessing(source, s, true, sink, &bitmap));
                const image::Bitmap24 want_bitmap = tessel::MakePreviewBitmap(want);
                for (std::int32_t y = 0; y < h; ++y) {
                    for (std::int32_t i = 0; i < 3 * w; ++i) {
                        ASSERT_LE(std::abs(int{bitmap.ScanLine(y)[i]} - want_bitmap.ScanLine(y)[i]),
                                  1)
                            << "preview row " << y << " byte " << i;
                    }
                }
                TDataContainerRGB result(w, h);
                tessel::testing::CopyContainer(source, result);
                ASSERT_TRUE(engine.DoProcessing(result, s, false, sink, nullptr));
                // The vector exponential may move a result by the last bit of a float.
                for (std::int32_t y = 0; y < h; ++y) {
                    for (std::int32_t x = 0; x < w; ++x) {
                        const image::TRGB96Pixel p = result.GetPixel(x, y), q = want.GetPixel(x, y);
                        ASSERT_NEAR(p.Red, q.Red, 1e-6f) << x << "," << y;
                        ASSERT_NEAR(p.Green, q.Green, 1e-6f) << x << "," << y;
                        ASSERT_NEAR(p.Blue, q.Blue, 1e-6f) << x << "," << y;
                    }
                }
            }
        }
        UseSimdLevel(nullptr);
    }
}

// With every slider at 0 only the colour conversion there and back remains.
TEST(MultiscaleContrastEngine, AllSlidersZeroGiveTheInputBack) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{33, 20}}) {
        for (bool protect : {true, false}) {
            TDataContainerRGB source(w, h);
            tessel::testing::Randomize(source, 4);
            TDataContainerRGB result(w, h);
            tessel::testing::CopyContainer(source, result);
            MultiscaleContrastEngine engine;
            Sink sink;
            ASSERT_TRUE(engine.CalculateWavelets(result, sink));
            ASSERT_TRUE(
                engine.DoProcessing(result, Settings(0, 0, 0, 100, protect), false, sink, nullptr));
            for (std::int32_t y = 0; y < h; ++y) {
                for (std::int32_t x = 0; x < w; ++x) {
                    const image::TRGB96Pixel in = source.GetPixel(x, y);
                    const image::TYUV96Pixel yuv = image::RgbToYuv(in.Red, in.Green, in.Blue);
                    const image::TRGB96Pixel out = result.GetPixel(x, y);
                    EXPECT_EQ(out.Red,
                              std::clamp(static_cast<float>(image::YuvRed(yuv)), 0.0f, 1.0f));
                    EXPECT_NEAR(out.Red, std::min(in.Red, 1.0f), 2e-3f);
                    EXPECT_NEAR(out.Green, std::min(in.Green, 1.0f), 2e-3f);
                    EXPECT_NEAR(out.Blue, std::min(in.Blue, 1.0f), 2e-3f);
                }
            }
        }
    }
}

// An edge weight of 1 leaves the luminance as it came when edges are protected; without
// protection, or at weight 0, the detail is added. A base value of exactly 0 adds nothing.
TEST(RecombineRow, EdgeWeightAndBlackBase) {
    const float y[3] = {0.4f, 0.4f, 0.0f}, u[3] = {0.05f, 0.05f, 0.0f},
                v[3] = {-0.02f, -0.02f, 0.0f};
    const float layer1[3] = {0.3f, 0.3f, -0.1f}, layer3[3] = {0.25f, 0.25f, 0.0f},
                layer5[3] = {0.2f, 0.2f, 0.0f}, edges[3] = {1.0f, 0.0f, 0.0f};
    const RecombineRowInput in{y, u, v, layer1, layer3, layer5, edges};
    const struct {
        bool protect;
        bool changed[3];
    } cases[] = {{true, {false, true, false}}, {false, {true, true, false}}};
    for (const auto& c : cases) {
        const RecombineConstants k = MakeRecombineConstants(Settings(60, 60, 60, 50, c.protect));
        float r[3], g[3], b[3];
        RecombineRow(k, in, 3, r, g, b);
        for (int i = 0; i < 3; ++i) {
            const bool same = r[i] == static_cast<float>(image::YuvRed(y[i], v[i])) &&
                              b[i] == static_cast<float>(image::YuvBlue(y[i], u[i]));
            EXPECT_EQ(!same, c.changed[i]) << "protect " << c.protect << " pixel " << i;
        }
    }
}

// The pre-calculation sets 15, adds 8 after each of the nine smoothing iterations, sets 100
// and reports ready; a final recombination reports every tenth of the rows (every row of a
// low image) and then done; a preview only done.
TEST(MultiscaleContrastEngine, PostsItsMessagesInOrder) {
    for (std::int32_t h : {1, 4, 25}) {
        TDataContainerRGB source(6, h);
        tessel::testing::Randomize(source, 2);
        MultiscaleContrastEngine engine;
        Sink pre;
        ASSERT_TRUE(engine.CalculateWavelets(source, pre));
        std::vector<Report> expected = {{kMsgProgress, 15, 0}};
        for (int i = 0; i < 9; ++i) expected.emplace_back(kMsgProgress, 8, -1);
        expected.emplace_back(kMsgProgress, 100, 0);
        expected.emplace_back(kMsgWaveletsReady, 0, 0);
        EXPECT_EQ(pre.posts, expected) << h;

        Sink final_run;
        ASSERT_TRUE(engine.DoProcessing(source, Settings(10, 20, 30), false, final_run, nullptr));
        expected.clear();
        for (std::int32_t y = 0; y < h; ++y) {
            if (IsProgressRow(y, h))
                expected.emplace_back(kMsgProgress, RecombinationProgress(y, h), 0);
        }
        expected.emplace_back(kMsgProcessingDone, 0, 0);
        EXPECT_EQ(final_run.posts, expected) << h;

        Sink preview;
        image::Bitmap24 bitmap;
        ASSERT_TRUE(engine.DoProcessing(source, Settings(10, 20, 30), true, preview, &bitmap));
        EXPECT_EQ(preview.posts, (std::vector<Report>{{kMsgProcessingDone, 0, 0}})) << h;
    }
}

TEST(RecombinationProgress, RowsAndValues) {
    const struct {
        std::int32_t height;
        std::vector<std::int32_t> rows;
    } cases[] = {{1, {0}},
                 {3, {0, 1, 2}},
                 {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                 {25, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}}};
    for (const auto& c : cases) {
        std::vector<std::int32_t> rows;
        for (std::int32_t y = 0; y < c.height; ++y) {
            if (IsProgressRow(y, c.height)) rows.push_back(y);
        }
        EXPECT_EQ(rows, c.rows) << c.height;
    }
    EXPECT_EQ(RecombinationProgress(1, 8), 12);  // 12.5 rounds to even
    EXPECT_EQ(RecombinationProgress(3, 8), 38);  // 37.5 rounds to even
    EXPECT_EQ(RecombinationProgress(0, 1), 0);
}

// Without ready planes (never calculated, stopped half-way, or made for another size) a
// recombination does nothing: no message, no pixel written.
TEST(MultiscaleContrastEngine, RecombinationWithoutPlanesDoesNothing) {
    TDataContainerRGB source(20, 12);
    tessel::testing::Randomize(source, 8);
    TDataContainerRGB other(12, 20);
    const float before = source.GetPixel(3, 4).Red;

    MultiscaleContrastEngine fresh;
    MultiscaleContrastEngine stopped;
    Sink stopping(5);
    EXPECT_FALSE(stopped.CalculateWavelets(source, stopping));
    EXPECT_FALSE(stopped.WaveletsReady());
    for (const Report& p : stopping.posts) EXPECT_NE(std::get<0>(p), kMsgWaveletsReady);
    MultiscaleContrastEngine resized;
    Sink sink;
    ASSERT_TRUE(resized.CalculateWavelets(other, sink));

    for (MultiscaleContrastEngine* engine : {&fresh, &stopped, &resized}) {
        Sink quiet;
        image::Bitmap24 bitmap;
        EXPECT_FALSE(engine->DoProcessing(source, Settings(50, 50, 50), false, quiet, nullptr));
        EXPECT_FALSE(engine->DoProcessing(source, Settings(50, 50, 50), true, quiet, &bitmap));
        EXPECT_TRUE(quiet.posts.empty());
        EXPECT_EQ(source.GetPixel(3, 4).Red, before);
    }
}

// A source whose planes could not be allocated fails the pre-calculation: the failure is
// posted, the exception reaches the caller and nothing stays ready.
TEST(MultiscaleContrastEngine, SourceWithoutPlanesFails) {
    TDataContainerRGB source(6, 5);
    tessel::testing::Randomize(source, 1);
    TDataContainerRGB missing(1 << 30, 1 << 30);  // refused by the allocator
    ASSERT_FALSE(missing.IsValid());
    MultiscaleContrastEngine engine;
    Sink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    Sink failing;
    EXPECT_THROW(engine.CalculateWavelets(missing, failing), std::bad_alloc);
    EXPECT_EQ(failing.posts, (std::vector<Report>{{kMsgWaveletsFailed, 0, 0}}));
    EXPECT_FALSE(engine.WaveletsReady());
    EXPECT_EQ(engine.Luminance(), nullptr);
    image::Bitmap24 bitmap;
    EXPECT_FALSE(engine.DoProcessing(source, Settings(1, 1, 1), true, failing, &bitmap));
}

// Extreme settings on extreme pixels (black, white, the brightest 16-bit value, tiny
// values) give finite channels within [0, 1].
TEST(MultiscaleContrastEngine, ExtremeSettingsGiveNoNaN) {
    TDataContainerRGB source(40, 30);
    tessel::testing::Randomize(source, 6);
    for (std::int32_t x = 0; x < 40; ++x) source.SetPixel(x, 7, {1e-30f, 1e-20f, 0.0f});
    MultiscaleContrastEngine engine;
    Sink sink;
    ASSERT_TRUE(engine.CalculateWavelets(source, sink));
    for (const TMultiscaleContrastSettings& s :
         {Settings(100, 100, 100, 100, false), Settings(0.001f, 0, 100, 0), Ranges()}) {
        TDataContainerRGB result(40, 30);
        ASSERT_TRUE(engine.DoProcessing(result, s, false, sink, nullptr));
        for (std::int32_t y = 0; y < 30; ++y) {
            for (std::int32_t x = 0; x < 40; ++x) {
                const image::TRGB96Pixel p = result.GetPixel(x, y);
                for (float c : {p.Red, p.Green, p.Blue}) {
                    ASSERT_TRUE(c >= 0.0f && c <= 1.0f) << x << "," << y << " " << c;
                }
            }
        }
    }
}

// The planes and the result do not depend on how many threads share the work (bands are
// solved independently, each with its own scratch).
TEST(MultiscaleContrastEngine, SameResultWithAnyThreadCount) {
    TDataContainerRGB source(203, 77);
    tessel::testing::Randomize(source, 12);
    std::vector<std::vector<float>> results;
    const int threads_before = ParallelThreadCount();
    for (int threads : {1, 2, 3}) {
        SetParallelThreadCount(threads);
        MultiscaleContrastEngine engine;
        Sink sink;
        ASSERT_TRUE(engine.CalculateWavelets(source, sink));
        TDataContainerRGB result(203, 77);
        ASSERT_TRUE(engine.DoProcessing(result, Ranges(), false, sink, nullptr));
        std::vector<float> all(result.RedPlane(), result.RedPlane() + result.SampleCount());
        for (std::int32_t k = 0; k < 3; ++k) {
            const float* layer = engine.Layer(k)->ImageDataPtr();
            all.insert(all.end(), layer, layer + result.SampleCount());
        }
        results.push_back(std::move(all));
    }
    SetParallelThreadCount(threads_before);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(StoreBandValues, GlobalSetsEveryRangeOthersOnlyTheirOwn) {
    TProcessingType t;
    StoreBandValues(t, TProcessingRange::PR_GLOBAL, 10, 20, 30);
    StoreBandValues(t, TProcessingRange::PR_SHADOWS, 1, 2, 3);
    const float expected[12] = {10, 20, 30, 1, 2, 3, 10, 20, 30, 10, 20, 30};
    const float got[12] = {t.D1G, t.D2G, t.D3G, t.D1S, t.D2S, t.D3S,
                           t.D1M, t.D2M, t.D3M, t.D1H, t.D2H, t.D3H};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], expected[i]) << i;
    StoreBandValues(t, TProcessingRange::PR_GLOBAL, 5, 6, 7);
    EXPECT_EQ(t.D1S, 5.0f);
    EXPECT_EQ(t.D3H, 7.0f);
    EXPECT_EQ(t.Adjust, TProcessingRange::PR_GLOBAL);
}

}  // namespace
}  // namespace corvex::multiscale_contrast
