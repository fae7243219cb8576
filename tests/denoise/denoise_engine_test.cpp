/*
 * Tests the denoise engine's whole-image and preview jobs. They cover flat, zero-threshold and
 * near-black input, the exact sequence of progress and done messages posted to a JobSink,
 * cancellation through Terminated, and the preview's byte rounding and black padding. They also
 * check agreement with the literal patch-by-patch engine across instruction sets and thread
 * counts. Seeded helpers build noisy images, copy them and compare planes. Tests that switch the
 * global SIMD level or thread count set it back before they end.
 */
#include "plugins/Denoise/denoise_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "literal_denoise.h"
#include "platform/cpu_dispatch.h"
#include "platform/parallel_for.h"
#include "plugins/Denoise/dct.h"
#include "plugins/Denoise/patch_sums.h"

namespace corvex::denoise {
namespace {

using image::TDataContainerRGB;

// Keeps only the message and its first parameter; the second parameter is dropped.
struct PostRecord {
    std::uint32_t message;
    std::intptr_t wparam;
};

// Records every report; asks to stop once `stop_after` progress reports have arrived.
class RecordingSink final : public JobSink {
  public:
    // The default of -1 never asks to stop; 0 would ask before the first progress report.
    explicit RecordingSink(int stop_after = -1) : stop_after_(stop_after) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t) override {
        posts.push_back({message, wparam});
        // Only progress reports count, so a done message never triggers the stop request.
        if (message == kMsgProgress) ++progress_count_;
    }
    // The request stays on from the stop_after-th progress report onward; the engine sees it at
    // its next check.
    bool Terminated() const override { return stop_after_ >= 0 && progress_count_ >= stop_after_; }
    std::vector<PostRecord> posts;

  private:
    int stop_after_;
    int progress_count_ = 0;
};

// The seed fixes the picture, so the same seed always gives the same image. With the default
// noise, channels can fall outside [0, 1].
std::unique_ptr<TDataContainerRGB> MakeImage(std::int32_t w, std::int32_t h, std::uint32_t seed,
                                             float noise = 0.08f) {
    auto image = std::make_unique<TDataContainerRGB>(w, h);
    std::mt19937 rng(seed);
    std::normal_distribution<float> gauss(0.0f, noise);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Smooth shading, a hard edge and a colour ramp, plus noise.
            const float base = 0.3f + 0.4f * std::sin(0.05f * x) * std::cos(0.03f * y);
            // Diagonal stripes along x + 2y: 18 of every 37 values get +0.15, for example x = 0, y
            // = 0 gives 0 and +0.15, while x = 18, y = 0 gives 18 and -0.1.
            const float edge = (x + 2 * y) % 37 < 18 ? 0.15f : -0.1f;
            image->SetPixel(x, y,
                            {base + edge + gauss(rng), base + 0.2f * x / w + gauss(rng),
                             0.5f - edge + gauss(rng)});
        }
    }
    return image;
}

// A plane-by-plane copy lets a test denoise one image while keeping the original for comparison.
std::unique_ptr<TDataContainerRGB> Copy(const TDataContainerRGB& source) {
    auto copy = std::make_unique<TDataContainerRGB>(source.Width(), source.Height());
    std::copy_n(source.RedPlane(), source.SampleCount(), copy->RedPlane());
    std::copy_n(source.GreenPlane(), source.SampleCount(), copy->GreenPlane());
    std::copy_n(source.BluePlane(), source.SampleCount(), copy->BluePlane());
    return copy;
}

// Exact float comparison over a's sample count; b must hold at least that many samples.
bool SamePlanes(const TDataContainerRGB& a, const TDataContainerRGB& b) {
    const std::size_t n = a.SampleCount();
    return std::equal(a.RedPlane(), a.RedPlane() + n, b.RedPlane()) &&
           std::equal(a.GreenPlane(), a.GreenPlane() + n, b.GreenPlane()) &&
           std::equal(a.BluePlane(), a.BluePlane() + n, b.BluePlane());
}

// Differences between the engine's result and the literal one: the largest, and how many
// samples differ by more than the rounding tolerance (threshold flips).
struct Comparison {
    // The largest absolute difference over all three planes.
    double max_diff = 0.0;
    // The number of samples that differ by more than kTolerance.
    std::size_t beyond_tolerance = 0;
    std::size_t samples = 0;
};

// Rounding alone stays below this; larger differences are counted as threshold flips.
constexpr double kTolerance = 1e-5;

// Walks the literal result's planes index by index. This assumes the engine's planes use the same
// row layout, which holds when the section is the whole image.
Comparison Compare(const TDataContainerRGB& fast, const testing::LiteralResult& literal) {
    Comparison c;
    const float* planes[3] = {fast.RedPlane(), fast.GreenPlane(), fast.BluePlane()};
    const std::vector<float>* expected[3] = {&literal.red, &literal.green, &literal.blue};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = 0; i < expected[p]->size(); ++i) {
            const double d = std::fabs(double{planes[p][i]} - (*expected[p])[i]);
            c.max_diff = std::max(c.max_diff, d);
            if (d > kTolerance) ++c.beyond_tolerance;
            ++c.samples;
        }
    }
    return c;
}

// A flat patch has only a DC coefficient, here 8 x 0.5 = 4, far above the threshold, so nothing is
// removed.
TEST(DenoiseEngine, FlatGreyComesBackUnchanged) {
    TDataContainerRGB image(40, 30);
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) image.SetPixel(x, y, {0.5f, 0.5f, 0.5f});
    }
    NullJobSink sink;
    ASSERT_TRUE(DenoiseWholeImage(image, SettingsFromEditValues(40, 40), sink));
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const image::TRGB96Pixel p = image.GetPixel(x, y);
            ASSERT_NEAR(p.Red, 0.5f, 1e-6) << x << "," << y;
            ASSERT_NEAR(p.Green, 0.5f, 1e-6);
            ASSERT_NEAR(p.Blue, 0.5f, 1e-6);
        }
    }
}

// The rule zeroes a coefficient only when the threshold is greater than its magnitude, so a
// threshold of 0 keeps every coefficient. The output can differ from the input only by YUV and DCT
// rounding and by clamping to [0, 1], hence the clamped expectation and the 4e-4 margin.
TEST(DenoiseEngine, ZeroThresholdsReturnTheInput) {
    const auto original = MakeImage(61, 45, 7);
    auto image = Copy(*original);
    NullJobSink sink;
    ASSERT_TRUE(DenoiseWholeImage(*image, SettingsFromEditValues(0, 0), sink));
    for (std::int32_t y = 0; y < 45; ++y) {
        for (std::int32_t x = 0; x < 61; ++x) {
            const image::TRGB96Pixel in = original->GetPixel(x, y);
            const image::TRGB96Pixel out = image->GetPixel(x, y);
            auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
            ASSERT_NEAR(out.Red, clamp(in.Red), 4e-4) << x << "," << y;
            ASSERT_NEAR(out.Green, clamp(in.Green), 4e-4) << x << "," << y;
            ASSERT_NEAR(out.Blue, clamp(in.Blue), 4e-4) << x << "," << y;
        }
    }
}

// One 8 by 8 grey patch: its DC coefficient is 8 x mean luminance. Below the threshold
// 40/255 even the DC goes and the patch comes back black; at or above it, the patch keeps
// its mean.
TEST(DenoiseEngine, NearBlackPatchLosesItsDc) {
    // For grey pixels the luminance equals the mean, since 0.299 + 0.587 + 0.114 = 1. The cut-off
    // mean is therefore 0.1569 / 8, about 0.0196. Grey has zero chroma, so only the luma threshold
    // matters.
    const float threshold = 40.0f / 255.0f;
    struct Case {
        float mean;
        float expected;
    };
    const Case cases[] = {
        {0.0190f, 0.0f},     // DC 0.152 < 0.1569: zeroed
        {0.0195f, 0.0f},     // just below 0.0196
        {0.0200f, 0.0200f},  // DC 0.160: kept
        {0.1000f, 0.1000f},
    };
    for (const Case& c : cases) {
        TDataContainerRGB image(8, 8);
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 8; ++x) image.SetPixel(x, y, {c.mean, c.mean, c.mean});
        }
        NullJobSink sink;
        // Settings given directly as {luma threshold, chroma threshold}.
        ASSERT_TRUE(DenoiseWholeImage(image, {threshold, threshold}, sink));
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 8; ++x) {
                ASSERT_NEAR(image.GetPixel(x, y).Green, c.expected, 1e-6) << "mean " << c.mean;
            }
        }
    }
}

// A coefficient exactly equal to the threshold is kept: with the threshold set to the DC
// of a flat patch (computed the way the engine computes it), the patch survives.
TEST(DenoiseEngine, CoefficientEqualToThresholdIsKept) {
    TDataContainerRGB image(8, 8);
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) image.SetPixel(x, y, {0.25f, 0.25f, 0.25f});
    }
    float block[64];
    // The luminance is computed the way the engine does, so block[0] after the forward transform
    // is the engine's DC.
    const float luminance = static_cast<float>(0.299 * 0.25 + 0.587 * 0.25 + 0.114 * 0.25);
    std::fill_n(block, 64, luminance);
    DCT8x8(block, block, false);
    NullJobSink sink;
    auto kept = std::make_unique<TDataContainerRGB>(8, 8);
    auto above = std::make_unique<TDataContainerRGB>(8, 8);
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            kept->SetPixel(x, y, image.GetPixel(x, y));
            above->SetPixel(x, y, image.GetPixel(x, y));
        }
    }
    // The threshold equals the DC exactly; since only a strictly greater threshold zeroes, the
    // patch keeps 0.25. The chroma threshold of 1.0 has no effect, because grey has no chroma.
    ASSERT_TRUE(DenoiseWholeImage(*kept, {block[0], 1.0f}, sink));
    EXPECT_NEAR(kept->GetPixel(3, 3).Red, 0.25f, 1e-6);
    // nextafter toward 2 x DC gives the next float above the DC. The DC is then just below the
    // threshold, so it is zeroed and the patch turns black.
    ASSERT_TRUE(DenoiseWholeImage(*above, {std::nextafter(block[0], 2 * block[0]), 1.0f}, sink));
    EXPECT_EQ(above->GetPixel(3, 3).Red, 0.0f);
}

// 800 rows give 800 - 8 + 1 = 793 patch rows, each posting one progress report, followed by the
// done message.
TEST(DenoiseEngine, WholeImageProgressSequence) {
    const auto image = MakeImage(1000, 800, 3);
    RecordingSink sink;
    ASSERT_TRUE(DenoiseWholeImage(*image, SettingsFromEditValues(40, 40), sink));
    ASSERT_EQ(sink.posts.size(), 793u + 1u);  // patch rows 0..792, then done
    for (std::int32_t y = 0; y <= 792; ++y) {
        ASSERT_EQ(sink.posts[y].message, kMsgProgress);
        // nearbyint in the default mode rounds halves to even; for example, row 792 gives 99.
        ASSERT_EQ(sink.posts[y].wparam, std::lround(std::nearbyint(y / 800.0 * 100.0))) << y;
    }
    EXPECT_EQ(sink.posts.front().wparam, 0);
    EXPECT_EQ(sink.posts[792].wparam, 99);
    EXPECT_EQ(sink.posts.back().message, kMsgImageDone);
}

// The section {100, 100, 600, 600} is 500 by 500, so it has 493 patch rows. Progress here divides
// by 491, which is 500 - 9.
TEST(DenoiseEngine, PreviewProgressSequenceAndBitmap) {
    const auto image = MakeImage(800, 700, 4);
    RecordingSink sink;
    const image::Bitmap24 bitmap =
        DenoisePreview(*image, {100, 100, 600, 600}, SettingsFromEditValues(40, 40), sink);
    ASSERT_EQ(bitmap.Width(), 500);
    ASSERT_EQ(bitmap.Height(), 500);
    ASSERT_EQ(sink.posts.size(), 493u + 2u);  // section rows 0..492, then 0, then done
    for (std::int32_t r = 0; r <= 492; ++r) {
        ASSERT_EQ(sink.posts[r].message, kMsgProgress);
        ASSERT_EQ(sink.posts[r].wparam, std::lround(std::nearbyint(r / 491.0 * 100.0))) << r;
    }
    // Row 492 gives 492 / 491 x 100, just over 100, which is capped at 100.
    EXPECT_EQ(sink.posts[492].wparam, 100);
    // After the rows, progress is set back to 0 before the preview-done message.
    EXPECT_EQ(sink.posts[493].message, kMsgProgress);
    EXPECT_EQ(sink.posts[493].wparam, 0);
    EXPECT_EQ(sink.posts[494].message, kMsgPreviewDone);
}

// Preview bytes round the exact product channel x 255, halves to even. The two floats
// nearest 0.5 / 255 and 2.5 / 255 lie just above those halves: their products rounded to
// float land exactly on the half, and would round down to the even neighbour.
TEST(DenoiseEngine, PreviewBytesRoundTheExactProduct) {
    struct Case {
        float channel;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {-0.25f, 0},
        {1.5f, 255},
        {0.5f, 128},  // 127.5 exactly: halves go to the even neighbour
        {std::bit_cast<float>(0x3B008081u), 1},  // 0.00196078443 x 255 = 0.50000003
        {std::bit_cast<float>(0x3C20A0A1u), 3},  // 0.00980392192 x 255 = 2.50000009
    };
    // Negative channels clamp to 0 and channels above 1 clamp to 255.
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewByte(c.channel), c.expected) << c.channel;
    }
}

// From the 491 = 500 - 9 divisor: row 245 gives 49.9, which rounds to 50. WholeImageProgress
// divides by the height itself: 4 / 8 gives 50.
TEST(DenoiseEngine, ProgressValuesStayWithinZeroToHundred) {
    struct Case {
        std::int32_t y, height;
        int expected;
    };
    const Case cases[] = {
        {0, 8, 0},       {0, 9, 0},       {1, 9, 100},  // divisor would be -1 and 0
        {2, 10, 100},                                   // 200 percent, capped
        {492, 500, 100}, {491, 500, 100}, {245, 500, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewProgress(c.y, c.height), c.expected) << c.y << " of " << c.height;
    }
    EXPECT_EQ(WholeImageProgress(792, 800), 99);
    EXPECT_EQ(WholeImageProgress(4, 8), 50);
}

// The section covers 299 by 199 pixels; the rest of the 500 by 500 bitmap must be black.
TEST(DenoiseEngine, SmallSectionLeavesTheRestOfThePreviewBlack) {
    const auto image = MakeImage(300, 200, 5);
    NullJobSink sink;
    const image::Bitmap24 bitmap =
        DenoisePreview(*image, {0, 0, 299, 199}, SettingsFromEditValues(40, 40), sink);
    ASSERT_EQ(bitmap.Width(), 500);
    int lit_inside = 0;
    for (std::int32_t y = 0; y < 500; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < 500; ++x) {
            const bool inside = x < 299 && y < 199;
            // Each bitmap row holds 3 bytes per pixel.
            const bool black = row[3 * x] == 0 && row[3 * x + 1] == 0 && row[3 * x + 2] == 0;
            if (!inside) {
                ASSERT_TRUE(black) << x << "," << y;
            }
            if (inside && !black) ++lit_inside;
        }
    }
    // Up to a tenth of the inside pixels may be black, since dark denoised values can round to
    // byte 0.
    EXPECT_GT(lit_inside, 299 * 199 * 9 / 10);
}

// 700 rows give 693 patch rows, so every stop point cancels before the job finishes. The image
// must stay bitwise equal, so results cannot reach it until the last patch row is done.
TEST(DenoiseEngine, CancelLeavesTheSourceUntouched) {
    for (int stop_after : {1, 40, 300}) {
        const auto original = MakeImage(320, 700, 6);
        auto image = Copy(*original);
        RecordingSink sink(stop_after);
        EXPECT_FALSE(DenoiseWholeImage(*image, SettingsFromEditValues(40, 40), sink));
        EXPECT_TRUE(SamePlanes(*image, *original)) << "stopped after " << stop_after;
        // Progress up to the row where the request was seen, then 0 and done.
        ASSERT_EQ(sink.posts.size(), static_cast<std::size_t>(stop_after) + 2);
        // The last row report is for row stop_after - 1; for example, stop_after 40 gives row 39,
        // and 39 / 700 x 100 = 5.57 rounds to 6.
        EXPECT_EQ(sink.posts[stop_after - 1].wparam,
                  std::lround(std::nearbyint((stop_after - 1) / 700.0 * 100.0)));
        EXPECT_EQ(sink.posts[stop_after].message, kMsgProgress);
        EXPECT_EQ(sink.posts[stop_after].wparam, 0);
        EXPECT_EQ(sink.posts[stop_after + 1].message, kMsgImageDone);
    }
}

// Ten progress reports, then the 0 reset and the done message, make 12 posts, and no bitmap is
// returned.
TEST(DenoiseEngine, CancelledPreviewReturnsNoBitmapAndStillReportsDone) {
    const auto image = MakeImage(600, 600, 8);
    RecordingSink sink(10);
    const image::Bitmap24 bitmap =
        DenoisePreview(*image, {0, 0, 500, 500}, SettingsFromEditValues(40, 40), sink);
    EXPECT_TRUE(bitmap.Empty());
    ASSERT_EQ(sink.posts.size(), 12u);
    EXPECT_EQ(sink.posts[10].wparam, 0);
    EXPECT_EQ(sink.posts[11].message, kMsgPreviewDone);
}

// Images and sections smaller than a patch in either direction: nothing is covered, so
// the input comes back unchanged, with no progress and no division by zero.
TEST(DenoiseEngine, ImagesSmallerThanAPatchAreUnchanged) {
    // Any side under 8 leaves no patch position, so no pixel is covered.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {7, 7}, {7, 100}, {100, 7}};
    for (auto [w, h] : sizes) {
        const auto original = MakeImage(w, h, 9, 0.0f);
        auto image = Copy(*original);
        RecordingSink sink;
        ASSERT_TRUE(DenoiseWholeImage(*image, SettingsFromEditValues(40, 40), sink));
        EXPECT_TRUE(SamePlanes(*image, *original)) << w << "x" << h;
        // The whole-image job posts only its done message; the preview posts exactly two messages
        // even with no rows.
        ASSERT_EQ(sink.posts.size(), 1u);
        EXPECT_EQ(sink.posts[0].message, kMsgImageDone);

        RecordingSink preview_sink;
        const image::Bitmap24 bitmap =
            DenoisePreview(*image, {0, 0, w, h}, SettingsFromEditValues(40, 40), preview_sink);
        ASSERT_EQ(bitmap.Width(), 500);
        const image::TRGB96Pixel p = original->GetPixel(0, 0);
        const std::uint8_t* px = bitmap.ScanLine(0);
        // A preview byte is the channel clamped to [0, 1] times 255, rounded half to even. The
        // bitmap stores blue at px[0] and red at px[2].
        auto byte = [](float c) { return std::nearbyint(std::clamp(double{c}, 0.0, 1.0) * 255.0); };
        EXPECT_EQ(px[2], byte(p.Red));
        EXPECT_EQ(px[0], byte(p.Blue));
        ASSERT_EQ(preview_sink.posts.size(), 2u);
    }
}

// The whole-image job against the literal patch-by-patch engine, on every instruction
// set this processor has, over sizes that exercise strips, bands, blocks and edges.
TEST(DenoiseEngine, MatchesTheLiteralEngine) {
    struct Case {
        std::int32_t w, h;
        float sigma, chroma;
    };
    // The sizes include a single patch, sizes that are not multiples of 8, a wide image with only
    // two patch rows, zero thresholds, and a luma threshold of 1.0 that removes nearly everything.
    const Case cases[] = {
        {8, 8, 0.1f, 0.05f},    {9, 13, 0.1f, 0.05f},    {37, 23, 0.156863f, 0.156863f},
        {300, 41, 0.12f, 0.2f}, {23, 300, 0.08f, 0.08f}, {280, 270, 0.156863f, 0.1f},
        {64, 64, 0.0f, 0.0f},   {2100, 9, 0.1f, 0.1f},   {50, 50, 1.0f, 0.5f},
    };
    double worst_diff = 0.0;
    std::size_t flips = 0, samples = 0;
    for (SimdLevel isa : kSimdLevels) {
        // UseSimdLevel returns false for sets this processor lacks; those sets are skipped.
        if (!UseSimdLevel(isa)) continue;
        for (const Case& c : cases) {
            // Seeding from the size gives each case its own picture.
            const auto original = MakeImage(c.w, c.h, c.w * 131 + c.h);
            const testing::LiteralResult literal =
                testing::LiteralDenoise(*original, 0, 0, c.w, c.h, c.sigma, c.chroma);
            auto fast = Copy(*original);
            NullJobSink sink;
            ASSERT_TRUE(DenoiseWholeImage(*fast, {c.sigma, c.chroma}, sink));
            const Comparison cmp = Compare(*fast, literal);
            const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " isa " +
                                      std::to_string(int(isa));
            // Rounding differs only in the last bits; a coefficient within rounding of the
            // threshold may flip, which moves a few samples by a little more.
            EXPECT_LE(cmp.beyond_tolerance, cmp.samples / 500 + 1) << where;
            EXPECT_LT(cmp.max_diff, 2e-3) << where;
            worst_diff = std::max(worst_diff, cmp.max_diff);
            flips += cmp.beyond_tolerance;
            samples += cmp.samples;
        }
    }
    // Sets the best level again so that later tests do not run on the last level tried.
    UseBestSimdLevel();
    // The figures are written as properties in the test report.
    RecordProperty("max_diff", std::to_string(worst_diff));
    RecordProperty("samples_beyond_1e-5", std::to_string(flips) + " of " + std::to_string(samples));
}

// Both engines work on the 500 by 500 section alone, as if it were cropped out of the image.
TEST(DenoiseEngine, PreviewMatchesTheLiteralEngineOnItsSection) {
    const auto image = MakeImage(700, 650, 11);
    const float sigma = 40.0f / 255.0f;
    NullJobSink sink;
    const image::Bitmap24 bitmap =
        DenoisePreview(*image, {150, 120, 650, 620}, {sigma, sigma}, sink);
    const testing::LiteralResult literal =
        testing::LiteralDenoise(*image, 150, 120, 650, 620, sigma, sigma);
    int off_by_more_than_one = 0;
    for (std::int32_t r = 0; r < 500; ++r) {
        const std::uint8_t* row = bitmap.ScanLine(r);
        for (std::int32_t k = 0; k < 500; ++k) {
            const std::size_t at = std::size_t(r) * 500 + k;
            // The bitmap stores blue, green, red, so the literal planes are read in that order.
            const float expected[3] = {literal.blue[at], literal.green[at], literal.red[at]};
            for (int i = 0; i < 3; ++i) {
                // Every section pixel is covered, so the literal values are already clamped to [0,
                // 1].
                const long want = std::lround(std::nearbyint(double{expected[i]} * 255.0));
                const long diff = std::labs(long{row[3 * k + i]} - want);
                // No byte may be off by more than 2, and at most 10 bytes may be off by more than
                // 1.
                ASSERT_LE(diff, 2) << k << "," << r;
                if (diff > 1) ++off_by_more_than_one;
            }
        }
    }
    EXPECT_LE(off_by_more_than_one, 10);
}

// The plug-in and the command-line tool must agree on any processor: every instruction set
// gives the same bits.
TEST(DenoiseEngine, ResultDoesNotDependOnTheInstructionSet) {
    const auto original = MakeImage(300, 90, 13);
    // The baseline result is the reference; every other level present must match it bit for bit.
    UseSimdLevel(SimdLevel::kBaseline);
    auto baseline = Copy(*original);
    NullJobSink sink;
    ASSERT_TRUE(DenoiseWholeImage(*baseline, SettingsFromEditValues(40, 30), sink));
    for (SimdLevel isa : {SimdLevel::kAvx2, SimdLevel::kAvx512}) {
        if (!UseSimdLevel(isa)) continue;
        auto other = Copy(*original);
        ASSERT_TRUE(DenoiseWholeImage(*other, SettingsFromEditValues(40, 30), sink));
        EXPECT_TRUE(SamePlanes(*other, *baseline)) << "isa " << int(isa);
    }
    UseBestSimdLevel();
}

TEST(DenoiseEngine, ResultDoesNotDependOnTheThreadCount) {
    const auto original = MakeImage(530, 610, 12);
    auto one = Copy(*original);
    auto two = Copy(*original);
    // The thread count is set back before the check, so a failure does not leak the setting into
    // later tests.
    const int saved = ParallelThreadCount();
    NullJobSink sink;
    SetParallelThreadCount(1);
    ASSERT_TRUE(DenoiseWholeImage(*one, SettingsFromEditValues(40, 30), sink));
    SetParallelThreadCount(3);
    ASSERT_TRUE(DenoiseWholeImage(*two, SettingsFromEditValues(40, 30), sink));
    SetParallelThreadCount(saved);
    // Splitting the work over 1 or 3 threads must give the same bits.
    EXPECT_TRUE(SamePlanes(*one, *two));
}

}  // namespace
}  // namespace corvex::denoise
