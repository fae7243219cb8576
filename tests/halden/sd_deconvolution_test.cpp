/*
 * Checks RunSDDeconvolution against the literal reference and against properties that follow from
 * each method's formula. Pictures are built as literal planes by TestImage, copied into a YUV
 * container by Fill, run, and read back through Luminance. MaxDiff compares them with a tolerance.
 * RecordingSink keeps every posted message, counts iteration reports and can ask the engine to
 * stop after a given count, which drives the cancel tests. RunFull wraps one non-preview run
 * without a bitmap. A last test checks MakePreviewBitmap's colour conversion byte by byte.
 */
#include "plugins/halden/sd_deconvolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/halden/literal_deconvolution.h"

namespace corvex::halden {
namespace {

namespace lit = literal;
using T = TSDDeconvolutionType;

// All five methods; the property tests loop over this list.
constexpr T kMethods[] = {T::Lucy_Richardson, T::Van_Cittert, T::Maximum_Entropy,
                          T::Jansen_Van_Cittert, T::Landweber};

// Records every report; asks to stop once `stop_after` iteration reports have arrived.
class RecordingSink final : public JobSink {
  public:
    // The default of -1 never asks to stop.
    explicit RecordingSink(int stop_after = -1) : stop_after_(stop_after) {}
    // Only the message id is kept, in arrival order; the two parameters are ignored.
    void Post(std::uint32_t message, std::intptr_t, std::intptr_t) override {
        messages.push_back(message);
        if (message == kIterationDone) ++iterations;
    }
    // True once `iterations` has reached `stop_after_`; with 0 it is true before the first report.
    bool Terminated() const override { return stop_after_ >= 0 && iterations >= stop_after_; }
    int Count(std::uint32_t message) const {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }

    std::vector<std::uint32_t> messages;
    // Public so a test can read or preset the report count.
    int iterations = 0;

  private:
    int stop_after_;
};

// A smooth random picture with texture: luminance 0.05..0.95, small colour differences.
lit::Yuv TestImage(int w, int h, unsigned seed) {
    // A fixed seed gives the same picture on every call, so the engine and the reference always
    // see identical input.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.15f, 0.15f);
    lit::Yuv img{lit::Plane(w, h), lit::Plane(w, h), lit::Plane(w, h)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The base runs from 0.2 to 0.8; with noise of ±0.15 the luminance is clamped to
            // 0.05..0.95, and the colour differences stay within ±0.045.
            const float base = 0.5f + 0.3f * std::sin(x * 0.21f) * std::cos(y * 0.17f);
            img.y.at(x, y) = std::clamp(base + noise(rng), 0.05f, 0.95f);
            img.u.at(x, y) = noise(rng) * 0.3f;
            img.v.at(x, y) = noise(rng) * 0.3f;
        }
    }
    return img;
}

// Walks the container's own size, so `img` must be at least that large.
void Fill(image::TDataContainerYUV& data, const lit::Yuv& img) {
    for (int y = 0; y < data.Height(); ++y) {
        for (int x = 0; x < data.Width(); ++x) {
            data.SetPixel(x, y, {img.y.at(x, y), img.u.at(x, y), img.v.at(x, y)});
        }
    }
}

// Only the luminance channel is read back, since every method changes only that.
lit::Plane Luminance(const image::TDataContainerYUV& data) {
    lit::Plane p(data.Width(), data.Height());
    for (int y = 0; y < data.Height(); ++y) {
        for (int x = 0; x < data.Width(); ++x) p.at(x, y) = data.GetPixel(x, y).y;
    }
    return p;
}

// Written as !(d <= worst) so that a NaN difference also enters and is counted as infinity; a
// plain d > worst would skip it and let a NaN result pass any tolerance.
float MaxDiff(const lit::Plane& a, const lit::Plane& b) {
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.v.size(); ++i) {
        const float d = std::fabs(a.v[i] - b.v[i]);
        if (!(d <= worst)) worst = std::isnan(d) ? INFINITY : d;
    }
    return worst;
}

// Gaussian of width 2 with halo suppression off. Aggressive is not set here; the cases that need
// it set it afterwards.
SDDeconvolutionSettings Settings(T method, int iterations, float strength = 2.0f) {
    SDDeconvolutionSettings s;
    s.DeconvolutionType = method;
    s.Iterations = iterations;
    s.PSFCurveWidth = 2.0f;
    s.PSFType = math::TPSFType::PSF_GAUSSIAN;
    s.DeconvolutionStrength = strength;
    s.SuppressHalos = false;
    return s;
}

struct FullRun {
    bool completed = false;
    lit::Plane luminance;
    RecordingSink sink;
};

// A fresh container on every call leaves `img` unchanged for the next run. The luminance is read
// back even when the run was stopped.
FullRun RunFull(const lit::Yuv& img, const SDDeconvolutionSettings& settings, int stop_after = -1) {
    image::TDataContainerYUV data(img.y.width, img.y.height);
    Fill(data, img);
    FullRun run{false, {}, RecordingSink(stop_after)};
    run.completed = RunSDDeconvolution(data, settings, false, run.sink, nullptr);
    run.luminance = Luminance(data);
    return run;
}

// The engine against the plain definition of every method, with the options that change
// its path. Maximum Entropy normalises by sums the engine forms per row, which moves its
// result by a few float steps.
TEST(SDDeconvolutionTest, MatchesTheLiteralMethods) {
    // One engine path per case: method, kernel shape and width, strength, and the Aggressive and
    // halo options.
    struct Case {
        T method;
        math::TPSFType psf;
        float width;
        float strength;
        bool aggressive;
        bool halos;
        float tolerance;
    };
    const Case cases[] = {
        {T::Lucy_Richardson, math::TPSFType::PSF_GAUSSIAN, 2.0f, 2.0f, false, false, 1e-5f},
        {T::Lucy_Richardson, math::TPSFType::PSF_CAUCHY, 1.3f, 0.7f, false, true, 1e-5f},
        {T::Lucy_Richardson, math::TPSFType::PSF_EXPONENTIAL, 1.5f, 1.0f, true, true, 1e-5f},
        {T::Lucy_Richardson, math::TPSFType::PSF_LORENTZIAN, 3.0f, 1.0f, true, false, 1e-5f},
        {T::Van_Cittert, math::TPSFType::PSF_GAUSSIAN, 1.0f, 3.0f, false, true, 1e-5f},
        {T::Van_Cittert, math::TPSFType::PSF_EXPONENTIAL, 2.0f, 10.0f, false, false, 1e-5f},
        {T::Jansen_Van_Cittert, math::TPSFType::PSF_GAUSSIAN, 2.0f, 2.0f, false, false, 1e-5f},
        {T::Jansen_Van_Cittert, math::TPSFType::PSF_CAUCHY, 0.8f, 2.0f, false, true, 1e-5f},
        {T::Landweber, math::TPSFType::PSF_GAUSSIAN, 2.0f, 2.0f, false, false, 1e-5f},
        {T::Landweber, math::TPSFType::PSF_LORENTZIAN, 4.0f, 2.0f, false, true, 1e-5f},
        {T::Maximum_Entropy, math::TPSFType::PSF_GAUSSIAN, 2.0f, 2.0f, false, false, 2e-5f},
        {T::Maximum_Entropy, math::TPSFType::PSF_EXPONENTIAL, 1.2f, 2.0f, false, true, 2e-5f},
    };
    // Odd sizes of 67 by 45, so neither dimension is a multiple of anything the engine might split
    // on.
    const lit::Yuv img = TestImage(67, 45, 11);
    for (const Case& c : cases) {
        SDDeconvolutionSettings s = Settings(c.method, 6, c.strength);
        s.PSFType = c.psf;
        s.PSFCurveWidth = c.width;
        s.Aggressive = c.aggressive;
        s.SuppressHalos = c.halos;
        // The reference gets its own copy, because Run may rewrite the observed plane.
        lit::Yuv expected_data = img;
        int expected_reports = 0;
        lit::Plane expected = lit::Run(expected_data, s, &expected_reports);
        // The reference returns its plane before the full run's output is clamped; here only
        // Maximum Entropy's expected values are floored at zero.
        if (c.method == T::Maximum_Entropy) {
            for (float& v : expected.v) v = std::max(v, 0.0f);
        }
        const FullRun run = RunFull(img, s);
        ASSERT_TRUE(run.completed);
        EXPECT_LE(MaxDiff(run.luminance, expected), c.tolerance)
            << "method " << int(c.method) << " psf " << int(c.psf);
        // Report counts must match exactly: n, or n + 1 for Jansen-Van Cittert.
        EXPECT_EQ(run.sink.iterations, expected_reports);
        ASSERT_FALSE(run.sink.messages.empty());
        // The completion message must come last and exactly once.
        EXPECT_EQ(run.sink.messages.back(), kFullRunDone);
        EXPECT_EQ(run.sink.Count(kFullRunDone), 1);
    }
}

// With zero passes Maximum Entropy yields an all-zero plane, and Jansen-Van Cittert still makes
// its first step and reports once. Jansen-Van Cittert ignores strength, so the reference run at
// strength 2 fits the engine run at 1.7. For the others the estimate is the input, and
// Lucy-Richardson's blend y(1 − 1.7) + 1.7y returns y up to rounding.
TEST(SDDeconvolutionTest, ZeroIterations) {
    const lit::Yuv img = TestImage(31, 17, 3);
    for (T method : kMethods) {
        const FullRun run = RunFull(img, Settings(method, 0, 1.7f));
        ASSERT_TRUE(run.completed);
        if (method == T::Maximum_Entropy) {
            EXPECT_EQ(MaxDiff(run.luminance, lit::Plane(31, 17)), 0.0f);
        } else if (method == T::Jansen_Van_Cittert) {
            lit::Yuv copy = img;
            int reports = 0;
            EXPECT_LE(MaxDiff(run.luminance, lit::Run(copy, Settings(method, 0), &reports)), 1e-6f);
        } else {
            EXPECT_LE(MaxDiff(run.luminance, img.y), 1e-6f) << int(method);
        }
        EXPECT_EQ(run.sink.iterations, method == T::Jansen_Van_Cittert ? 1 : 0);
    }
}

// Ten iterations plus the initial step give 11 reports.
TEST(SDDeconvolutionTest, JansenVanCittertReportsOneMoreThanItsIterations) {
    const FullRun run = RunFull(TestImage(20, 20, 5), Settings(T::Jansen_Van_Cittert, 10));
    EXPECT_EQ(run.sink.iterations, 11);
}

// With the edge repeated, a blur of a constant plane is the same constant, so every residual is
// zero and each ratio is one. Lucy-Richardson's blend then returns y for any strength; for s = 9,
// 0.42 × (−8) + 0.42 × 9 = 0.42.
TEST(SDDeconvolutionTest, FlatImageStaysFlat) {
    lit::Yuv img = TestImage(40, 23, 9);
    std::fill(img.y.v.begin(), img.y.v.end(), 0.42f);
    struct Case {
        T method;
        float strength;
    };
    for (Case c :
         {Case{T::Van_Cittert, 2.0f}, Case{T::Landweber, 2.0f}, Case{T::Lucy_Richardson, 0.5f},
          Case{T::Lucy_Richardson, 2.0f}, Case{T::Lucy_Richardson, 9.0f}}) {
        const FullRun run = RunFull(img, Settings(c.method, 8, c.strength));
        EXPECT_LE(MaxDiff(run.luminance, img.y), 2e-6f) << int(c.method) << " s " << c.strength;
    }
}

// With halo suppression every value v above H = 1.15 y becomes H + 0.0001 (v - H); the rest
// is untouched. Checked against the same run without suppression.
TEST(SDDeconvolutionTest, HaloLimit) {
    const lit::Yuv img = TestImage(50, 40, 21);
    for (T method : kMethods) {
        SDDeconvolutionSettings s = Settings(method, 4, 4.0f);
        const FullRun plain = RunFull(img, s);
        s.SuppressHalos = true;
        const FullRun limited = RunFull(img, s);
        lit::Yuv observed = img;
        // Mirrors Maximum Entropy's raising of non-positive observed values before the ceiling is
        // taken from them.
        if (method == T::Maximum_Entropy) {
            for (float& v : observed.y.v) v = v <= 0.0f ? 0.01f : v;
        }
        int above = 0;
        for (std::size_t i = 0; i < img.y.v.size(); ++i) {
            const double y = observed.y.v[i];
            // The ceiling is computed in double exactly as Halo does, then applied to the
            // unsuppressed run.
            const double h = y + y * 0.15;
            double v = plain.luminance.v[i];
            if (v > h) {
                v = h + (v - h) * 0.0001;
                ++above;
            }
            ASSERT_NEAR(limited.luminance.v[i], v, 1e-6) << "method " << int(method) << " at " << i;
        }
        // Ensures every method actually crossed the ceiling somewhere, so the case tests the
        // limit.
        EXPECT_GT(above, 0) << "method " << int(method) << " never rose above the ceiling";
    }
}

// Without Aggressive the observed plane stays fixed and the blend is y + s(b − y). Strength 1
// returns b, so strength 2 must equal 2b − y.
TEST(SDDeconvolutionTest, LucyRichardsonStrengthExtrapolates) {
    const lit::Yuv img = TestImage(45, 33, 4);
    const FullRun estimate = RunFull(img, Settings(T::Lucy_Richardson, 5, 1.0f));
    const FullRun doubled = RunFull(img, Settings(T::Lucy_Richardson, 5, 2.0f));
    for (std::size_t i = 0; i < img.y.v.size(); ++i) {
        ASSERT_NEAR(doubled.luminance.v[i], 2.0 * estimate.luminance.v[i] - img.y.v[i], 2e-6);
    }
}

TEST(SDDeconvolutionTest, MaximumEntropyRaisesBlackPixelsAndKeepsColour) {
    lit::Yuv img = TestImage(30, 30, 8);
    for (int y = 10; y < 20; ++y) {
        for (int x = 5; x < 15; ++x) img.y.at(x, y) = 0.0f;
    }
    // A preview run with a bitmap. Afterwards the container must hold 0.01 where the luminance was
    // 0 and must keep the colour differences bit for bit.
    const SDDeconvolutionSettings s = Settings(T::Maximum_Entropy, 3);
    image::TDataContainerYUV data(30, 30);
    Fill(data, img);
    RecordingSink sink;
    image::Bitmap24 picture;
    ASSERT_TRUE(RunSDDeconvolution(data, s, true, sink, &picture));
    EXPECT_EQ(sink.messages.back(), kPreviewDone);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const image::TYUV96Pixel p = data.GetPixel(x, y);
            EXPECT_EQ(p.y, img.y.at(x, y) == 0.0f ? 0.01f : img.y.at(x, y));
            EXPECT_EQ(p.u, img.u.at(x, y));
            EXPECT_EQ(p.v, img.v.at(x, y));
        }
    }
    // The full run is compared with the reference, on the image that still holds the black block.
    lit::Yuv copy = img;
    int reports = 0;
    lit::Plane expected = lit::Run(copy, s, &reports);
    const FullRun full = RunFull(img, s);
    for (float& v : expected.v) v = std::max(v, 0.0f);
    EXPECT_LE(MaxDiff(full.luminance, expected), 2e-5f);
}

// Aggressive Lucy-Richardson feeds B * blur(A) back as the observed luminance. Left alone
// it grows geometrically and overflows within about a hundred iterations, and the NaN that
// follows draws black. Held within 0..1, both the luminance it writes back (seen in a
// preview run) and the result stay finite at every iteration count the dialog offers.
TEST(SDDeconvolutionTest, AggressiveLucyRichardsonStaysFinite) {
    const lit::Yuv img = TestImage(48, 40, 17);
    // Iteration counts up to 1000 at strength 10, with and without halo suppression. The preview
    // run leaves the written-back luminance in the container for the range check.
    for (int iterations : {20, 120, 1000}) {
        for (bool halos : {false, true}) {
            SDDeconvolutionSettings s = Settings(T::Lucy_Richardson, iterations, 10.0f);
            s.Aggressive = true;
            s.SuppressHalos = halos;
            image::TDataContainerYUV data(48, 40);
            Fill(data, img);
            RecordingSink sink;
            image::Bitmap24 picture;
            ASSERT_TRUE(RunSDDeconvolution(data, s, true, sink, &picture));
            const lit::Plane rewritten = Luminance(data);
            const auto [low, high] = std::minmax_element(rewritten.v.begin(), rewritten.v.end());
            EXPECT_GE(*low, 0.0f) << iterations << (halos ? " halos" : "");
            EXPECT_LE(*high, 1.0f) << iterations << (halos ? " halos" : "");

            const FullRun full = RunFull(img, s);
            ASSERT_TRUE(full.completed);
            for (const float v : full.luminance.v) {
                ASSERT_TRUE(std::isfinite(v)) << iterations << (halos ? " halos" : "");
            }
        }
    }
}

// Asked to stop after k reports, every method ends within the next iteration: no further
// report, no completion message, the container untouched.
TEST(SDDeconvolutionTest, CancelEndsWithinOneIterationAndWritesNothing) {
    const lit::Yuv img = TestImage(40, 30, 2);
    for (T method : kMethods) {
        for (int stop_after : {0, 1, 3}) {
            // Fifty iterations, so no method can finish before the requested stop.
            SDDeconvolutionSettings s = Settings(method, 50);
            s.Aggressive = true;  // Lucy-Richardson would otherwise rewrite nothing early
            image::TDataContainerYUV data(40, 30);
            Fill(data, img);
            std::vector<image::TYUV96Pixel> before(data.Data(), data.Data() + data.PixelCount());
            // With stop_after 0 the sink reports stop before any iteration.
            RecordingSink sink(stop_after);
            if (stop_after == 0) {
                // Stopping before the start: the sink already says so.
                sink.iterations = 0;
            }
            image::Bitmap24 picture;
            // Only stop_after 1 runs as a preview, so both run modes are cancelled at least once.
            const bool preview = stop_after == 1;
            EXPECT_FALSE(RunSDDeconvolution(data, s, preview, sink, &picture))
                << int(method);
            // Exactly `stop_after` reports: the engine must check for stopping before posting the
            // next one.
            EXPECT_EQ(sink.iterations, stop_after) << int(method);
            EXPECT_EQ(sink.Count(kFullRunDone) + sink.Count(kPreviewDone), 0);
            // A byte comparison of the whole container against the snapshot taken before the run.
            EXPECT_EQ(std::memcmp(before.data(), data.Data(), before.size() * sizeof(before[0])), 0)
                << "method " << int(method) << " wrote to the container";
        }
    }
}

// A kernel that cannot be normalised, and Jansen-Van Cittert on an all-black image, leave
// the input as it is instead of dividing by zero.
TEST(SDDeconvolutionTest, DegenerateInputsReturnTheInput) {
    // Gaussian with width 0, and PSF_MOFFAT, a type the reference kernel builder has no case for.
    // Each must leave the luminance exactly as it was and still finish with kFullRunDone.
    const lit::Yuv img = TestImage(25, 19, 6);
    for (T method : kMethods) {
        for (math::TPSFType psf : {math::TPSFType::PSF_GAUSSIAN, math::TPSFType::PSF_MOFFAT}) {
            SDDeconvolutionSettings s = Settings(method, 5);
            s.PSFType = psf;
            s.PSFCurveWidth = psf == math::TPSFType::PSF_GAUSSIAN ? 0.0f : 2.0f;
            const FullRun run = RunFull(img, s);
            EXPECT_TRUE(run.completed);
            EXPECT_EQ(MaxDiff(run.luminance, img.y), 0.0f) << int(method);
            EXPECT_EQ(run.sink.messages.back(), kFullRunDone);
        }
    }
    // An all-black picture makes Jansen-Van Cittert's maximum, and so its mid-point, zero.
    lit::Yuv black = img;
    std::fill(black.y.v.begin(), black.y.v.end(), 0.0f);
    const FullRun run = RunFull(black, Settings(T::Jansen_Van_Cittert, 5));
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(MaxDiff(run.luminance, black.y), 0.0f);
}

// Every size is smaller than the 25-tap kernel in at least one direction, so most taps read the
// repeated border; a 1 by 1 picture reads its single pixel 25 times per pass.
TEST(SDDeconvolutionTest, TinyImages) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 7}, std::pair{1, 30}, std::pair{30, 1}}) {
        const lit::Yuv img = TestImage(w, h, 13);
        for (T method : kMethods) {
            const SDDeconvolutionSettings s = Settings(method, 3);
            lit::Yuv copy = img;
            int reports = 0;
            lit::Plane expected = lit::Run(copy, s, &reports);
            // As in the main comparison, only Maximum Entropy's expected values are floored at
            // zero.
            for (float& v : expected.v) v = method == T::Maximum_Entropy ? std::max(v, 0.0f) : v;
            const FullRun run = RunFull(img, s);
            ASSERT_TRUE(run.completed);
            EXPECT_LE(MaxDiff(run.luminance, expected), 2e-5f)
                << w << "x" << h << " " << int(method);
        }
    }
}

// The container is never filled, and a preview run is asked for with no bitmap to draw into; the
// engine must throw before posting any message.
TEST(SDDeconvolutionTest, FailsWithoutPostingOnUnusableArguments) {
    image::TDataContainerYUV data(10, 10);
    RecordingSink sink;
    EXPECT_ANY_THROW(RunSDDeconvolution(data, Settings(T::Van_Cittert, 2), true, sink, nullptr));
    EXPECT_TRUE(sink.messages.empty());
}

TEST(MakePreviewBitmapTest, ConvertsLikeTheInverseMatrix) {
    image::TDataContainerYUV data(5, 1);
    data.SetPixel(0, 0, {0.0f, 0.1f, 0.2f});
    data.SetPixel(1, 0, {0.0f, 0.0f, 0.0f});
    data.SetPixel(2, 0, {0.0f, -0.05f, 0.0f});
    data.SetPixel(3, 0, {0.0f, 0.0f, 0.0f});
    data.SetPixel(4, 0, {0.0f, 0.0f, std::bit_cast<float>(0x3CBC4040u)});
    const float luminance[5] = {0.5f, 1.7f, -0.2f, 0.21953f, std::bit_cast<float>(0x3F1C6E4Au)};
    struct Expect {
        int x;
        bool linear;
        int b, g, r;
    };
    // Each step's result is kept as a float.
    auto byte = [](double row, bool linear) {
        // Mirrors the conversion one float at a time: floor at 0, optional 1/2.2 power, cap at 1,
        // scale by 255, then round with nearbyint, which rounds halves to even in the default
        // mode.
        float c = std::max(static_cast<float>(row), 0.0f);
        if (linear) c = static_cast<float>(std::pow(double{c}, 1 / 2.2));
        return int(std::nearbyint(double{std::min(c, 1.0f)} * 255));
    };
    // Both the plain and the linear-light output go through the same per-pixel check.
    for (bool linear : {false, true}) {
        const image::Bitmap24 bitmap = MakePreviewBitmap(data, luminance, linear);
        ASSERT_EQ(bitmap.Width(), 5);
        for (int x = 0; x < 5; ++x) {
            const image::TYUV96Pixel p = data.GetPixel(x, 0);
            const double l = luminance[x];
            const std::uint8_t* px = bitmap.ScanLine(0) + 3 * x;
            // The bitmap stores blue, green, red in that order, from luminance plus the u and v
            // terms of the inverse matrix.
            EXPECT_EQ(px[0], byte(l + 2.032 * p.u, linear));
            EXPECT_EQ(px[1], byte(l - 0.395 * p.u - 0.581 * p.v, linear));
            EXPECT_EQ(px[2], byte(l + 1.14 * p.v, linear));
        }
        EXPECT_EQ(bitmap.ScanLine(0)[3 * 1], 255);  // above full scale holds at 255
        EXPECT_EQ(bitmap.ScanLine(0)[3 * 2], 0);    // below black holds at 0
        // Red is 162.5000028 / 255 in double, but kept as a float it is 162.5 / 255 exactly,
        // and 162.5 rounds to the even 162.
        if (!linear) {
            EXPECT_EQ(bitmap.ScanLine(0)[3 * 4 + 2], 162);
        }
    }
    // (128 / 255)^2.2 in linear light shows as 128 again.
    const image::Bitmap24 linear = MakePreviewBitmap(data, luminance, true);
    EXPECT_EQ(linear.ScanLine(0)[3 * 3 + 1], 128);
}

}  // namespace
}  // namespace corvex::halden
