// The engine over RGB containers: colour handling, messages, previews, tiny images, stops.
#include "plugins/morrow/gd_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/portable_elementary.h"
#include "plugins/morrow/deconvolution_solvers.h"
#include "plugins/morrow/edge_extension.h"

#include "test_planes.h"

namespace corvex::morrow {
namespace {

using testing::RecordingSink;
using Type = TGDDeconvolutionType;

constexpr Type kAllTypes[] = {Type::GD_VC, Type::GD_JVC, Type::GD_LW, Type::GD_LR,
                              Type::GD_ME, Type::GD_TV,  Type::GD_WD};

// Van Cittert with no iteration returns its input: the run is then the colour path alone.
GDSettings IdentityRun(bool linear) {
    GDSettings s;
    s.Solver = {Type::GD_VC, 0, 1.0f, 10.0f};
    s.LinearColorSpace = linear;
    return s;
}

void Fill(image::TDataContainerRGB& data, unsigned seed) {
    const auto r = testing::RandomPlane(data.Width(), data.Height(), seed);
    const auto g = testing::RandomPlane(data.Width(), data.Height(), seed + 1);
    const auto b = testing::StructuredPlane(data.Width(), data.Height());
    for (std::size_t i = 0; i < data.SampleCount(); ++i) {
        data.RedPlane()[i] = r[i];
        data.GreenPlane()[i] = g[i];
        data.BluePlane()[i] = b[i];
    }
}

// A red pixel under default luminance processing: with zero iterations only the colour conversion
// acts, and the inverse matrix does not quite return pure red.
TEST(GDEngine, PureRedThroughAnIdentityRun) {
    image::TDataContainerRGB data(9, 6);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 9; ++x) data.SetPixel(x, y, {1.0f, 0.0f, 0.0f});
    RecordingSink sink;
    ASSERT_EQ(RunGeneralDeconvolution(data, IdentityRun(false), false, sink, nullptr),
              GDRunResult::kCompleted);
    // With the matrices written out in LuminanceRunFollowsItsSteps, red gives Y = 0.299, U =
    // -0.147 and V = 0.615. Coming back, red is 0.299 + 1.14 × 0.615 ≈ 1.0001 and green is about
    // -0.00025, clamped to 1 and 0. Blue is 0.299 - 2.032 × 0.147 = 0.000296, which lies inside
    // [0, 1] and so stays.
    const image::TRGB96Pixel p = data.GetPixel(4, 3);
    EXPECT_EQ(p.Red, 1.0f);
    EXPECT_EQ(p.Green, 0.0f);
    EXPECT_NEAR(p.Blue, 0.0003f, 0.0001f);
    // A run of zero iterations posts no iteration message, only the single completion.
    EXPECT_EQ(sink.messages, std::vector<std::uint32_t>{kFinalRunDone});
}

TEST(GDEngine, IdentityRunKeepsEveryPixel) {
    // Every pairing of processing target and colour space, each on a fresh container compared with
    // an untouched copy filled from the same seed.
    for (const TGDProcessing target : {TGDProcessing::GD_LUMINANCE, TGDProcessing::GD_RGB}) {
        for (const bool linear : {false, true}) {
            image::TDataContainerRGB data(13, 8);
            Fill(data, 4);
            image::TDataContainerRGB original(13, 8);
            Fill(original, 4);
            GDSettings s = IdentityRun(linear);
            s.Processing = target;
            RecordingSink sink;
            RunGeneralDeconvolution(data, s, false, sink, nullptr);
            // The colour matrices are inverses only to about three decimals; each channel of
            // an RGB run goes to linear light and back alone.
            const double tolerance = target == TGDProcessing::GD_RGB ? 1e-6 : 2e-3;
            for (std::size_t i = 0; i < data.SampleCount(); ++i) {
                EXPECT_NEAR(data.RedPlane()[i], original.RedPlane()[i], tolerance) << i;
                EXPECT_NEAR(data.GreenPlane()[i], original.GreenPlane()[i], tolerance) << i;
                EXPECT_NEAR(data.BluePlane()[i], original.BluePlane()[i], tolerance) << i;
            }
        }
    }
    // Grey through linear light: only the luminance is linearised and comes back.
    image::TDataContainerRGB grey(5, 5);
    // Grey 0.3 gives luminance 0.3, since the weights sum to 1, and U = V = 0, since each row of
    // the forward matrix sums to 0. The colour differences drop out, so only 0.3 raised to the
    // power 2.2 and back must round-trip within 1e-6.
    for (std::size_t i = 0; i < grey.SampleCount(); ++i) {
        grey.RedPlane()[i] = grey.GreenPlane()[i] = grey.BluePlane()[i] = 0.3f;
    }
    RecordingSink sink;
    RunGeneralDeconvolution(grey, IdentityRun(true), false, sink, nullptr);
    EXPECT_NEAR(grey.GetPixel(2, 2).Green, 0.3f, 1e-6);
}

// A luminance run in linear light with deringing, composed step by step from the
// extension and the solver and written out plainly for the rest: luminance to the power
// 2.2, a copy before the solver, the kernel at the extended size, the halfway pull towards
// positive medians over the whole extended plane, then the image area back through the
// inverse matrix with the colour differences of the stored pixel.
TEST(GDEngine, LuminanceRunFollowsItsSteps) {
    const std::int32_t w = 23, h = 17;
    image::TDataContainerRGB data(w, h);
    Fill(data, 12);
    GDSettings s;
    s.Solver = {Type::GD_VC, 6, 10.0f, 10.0f};  // strong enough to ring below 60 percent
    s.PSFSigma = 1.7f;
    s.PSFRotation = 20.0f;
    s.PSFAspectRatio = 0.6f;
    s.LinearColorSpace = true;
    s.Dering = true;
    s.DeringAmount = 60.0f;

    // Each weighted sum is formed in double and rounded to float before the power, then rounded
    // again after it. The final check compares floats exactly, so every cast must fall where the
    // run rounds.
    std::vector<float> lum(std::size_t(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const image::TRGB96Pixel p = data.GetPixel(x, y);
            const auto v = static_cast<float>(0.299 * p.Red + 0.587 * p.Green + 0.114 * p.Blue);
            lum[std::size_t(y) * w + x] = static_cast<float>(PortablePow(double{v}, 2.2));
        }
    // PadPlane returns the extended plane and fills geo with the offset of the image inside it,
    // which is read back at the final step.
    PadGeometry geo;
    WorkPlane e = PadPlane(lum.data(), w, h, &geo);
    // Deringing compares each restored value with this pre-solve value and takes its medians from
    // here, not from the restored plane.
    const std::vector<float> before = testing::FromPlane(e);
    // The solver and the kernel are sized to the extended plane, not to w × h.
    DeconvolutionSolvers solvers(e.Width(), e.Height());
    CreateParametricPSF(solvers.KernelPlane(), e.Width(), e.Height(), s.PSFSigma,
                        s.PSFAspectRatio, s.PSFRotation, s.PSFKurtosis);
    RecordingSink solver_sink;
    // A separate sink keeps the solver's iteration messages out of the sink given to the real run
    // below.
    ASSERT_EQ(solvers.Solve(e, s.Solver, solver_sink), SolveOutcome::kDone);
    const std::int32_t ew = e.Width(), eh = e.Height();
    // Median of the 3 × 3 window in the pre-solve plane, leaving out the outermost rows and
    // columns of the extended plane. For an even count, v[size / 2] is the upper middle: a pixel
    // at (1, 1) has four usable samples and takes the third smallest. An empty window gives 0,
    // which never pulls.
    auto median = [&](std::int32_t x, std::int32_t y) {
        std::vector<float> v;
        for (std::int32_t r = y - 1; r <= y + 1; ++r)
            for (std::int32_t c = x - 1; c <= x + 1; ++c)
                if (c > 0 && c < ew - 1 && r > 0 && r < eh - 1)
                    v.push_back(before[std::size_t(r) * ew + c]);
        std::stable_sort(v.begin(), v.end());
        return v.empty() ? 0.0f : v[v.size() / 2];
    };
    int pulled = 0;
    for (std::int32_t y = 0; y < eh; ++y)
        for (std::int32_t x = 0; x < ew; ++x) {
            const float o = before[std::size_t(y) * ew + x];
            float& d = e.At(x, y);
            // The restored value as a percentage of the original. With o = 0.5 and d = 0.2 the
            // ratio is 40, below the amount of 60, so the sample is pulled. A non-positive
            // original gives 101, which an amount of 60 never exceeds.
            const float ratio = o > 0.0f ? static_cast<float>(double{d} / o * 100.0) : 101.0f;
            const float r = s.DeringAmount > ratio ? median(x, y) : 0.0f;
            // Only a positive median pulls; the pulled value is the midpoint of the median and the
            // restored value, taken in double.
            if (r > 0.0f) {
                d = static_cast<float>((double{r} + d) / 2.0);
                ++pulled;
            }
        }
    // Makes sure the settings really trigger deringing, so the comparison covers that step.
    ASSERT_GT(pulled, 0);
    std::vector<image::TRGB96Pixel> want(std::size_t(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const image::TRGB96Pixel p = data.GetPixel(x, y);
            // The colour differences come from the stored, unrestored pixel; only the luminance is
            // replaced.
            const auto u = static_cast<float>(-0.147 * p.Red - 0.289 * p.Green + 0.436 * p.Blue);
            const auto v = static_cast<float>(0.615 * p.Red - 0.515 * p.Green - 0.1 * p.Blue);
            // geo shifts image coordinates into the extended plane, and the border added by the
            // extension is dropped here.
            float yv = e.At(x + geo.ox, y + geo.oy);
            // Negative luminance is clipped to 0 before the 1/2.2 power is applied.
            if (yv < 0.0f) yv = 0.0f;
            yv = static_cast<float>(PortablePow(double{yv}, 0.45454545454545453));
            // Each channel is rounded to float first and then clamped to [0, 1].
            auto clamp = [](double c) {
                const auto f = static_cast<float>(c);
                return std::min(std::max(f, 0.0f), 1.0f);
            };
            want[std::size_t(y) * w + x] = {clamp(yv + 1.14 * v), clamp(yv - 0.395 * u - 0.581 * v),
                                            clamp(yv + 2.032 * u)};
        }

    RecordingSink sink;
    // data still holds the input here, because want was built from it before this run.
    ASSERT_EQ(RunGeneralDeconvolution(data, s, false, sink, nullptr), GDRunResult::kCompleted);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const image::TRGB96Pixel got = data.GetPixel(x, y);
            const image::TRGB96Pixel& p = want[std::size_t(y) * w + x];
            // Exact comparison: the run must reproduce these steps bit for bit.
            ASSERT_EQ(got.Red, p.Red) << x << "," << y;
            ASSERT_EQ(got.Green, p.Green) << x << "," << y;
            ASSERT_EQ(got.Blue, p.Blue) << x << "," << y;
        }
}

TEST(GDEngine, MessagesPerTarget) {
    struct Case {
        TGDProcessing target;
        Type type;
        bool preview;
        int iterations_posted;
    };
    // Four iterations post four messages for the single luminance plane and twelve for the three
    // planes of an RGB run. GD_WD posts none, and the preview flag does not change the count.
    const Case cases[] = {{TGDProcessing::GD_LUMINANCE, Type::GD_LR, false, 4},
                          {TGDProcessing::GD_RGB, Type::GD_LR, true, 12},
                          {TGDProcessing::GD_RGB, Type::GD_ME, false, 12},
                          {TGDProcessing::GD_RGB, Type::GD_WD, false, 0},
                          {TGDProcessing::GD_LUMINANCE, Type::GD_WD, true, 0}};
    for (const Case& c : cases) {
        image::TDataContainerRGB data(10, 7);
        Fill(data, 2);
        GDSettings s;
        s.Processing = c.target;
        s.Solver = {c.type, 4, 1.0f, 10.0f};
        RecordingSink sink;
        image::Bitmap24 bitmap;
        // The bitmap receives the preview picture; final runs are given it as well.
        RunGeneralDeconvolution(data, s, c.preview, sink, &bitmap);
        EXPECT_EQ(sink.Count(kIterationDone), c.iterations_posted) << int(c.type);
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(sink.messages.back(), c.preview ? kPreviewRunDone : kFinalRunDone);
        // Nothing else is posted: the iteration messages come first, then exactly one completion
        // message last.
        EXPECT_EQ(sink.messages.size(), std::size_t(c.iterations_posted) + 1);
    }
}

TEST(GDEngine, RgbRestoresEachChannelFromItsOwnInput) {
    // Each channel of an RGB run equals a run on a grey image made of that channel alone:
    // the kernel is rebuilt for every plane and later channels read their own input.
    const std::int32_t w = 15, h = 11;
    GDSettings s;
    s.Processing = TGDProcessing::GD_RGB;
    s.Solver = {Type::GD_LR, 3, 1.0f, 10.0f};
    s.Dering = true;
    image::TDataContainerRGB data(w, h);
    Fill(data, 8);
    image::TDataContainerRGB input(w, h);
    Fill(input, 8);
    RecordingSink sink;
    RunGeneralDeconvolution(data, s, false, sink, nullptr);
    float* const outputs[3] = {data.RedPlane(), data.GreenPlane(), data.BluePlane()};
    const float* const inputs[3] = {input.RedPlane(), input.GreenPlane(), input.BluePlane()};
    for (int k = 0; k < 3; ++k) {
        image::TDataContainerRGB grey(w, h);
        for (std::size_t i = 0; i < grey.SampleCount(); ++i) {
            // The grey image repeats the channel in all three planes and keeps GD_RGB processing,
            // so its red plane is that channel restored on its own.
            grey.RedPlane()[i] = grey.GreenPlane()[i] = grey.BluePlane()[i] = inputs[k][i];
        }
        RecordingSink grey_sink;
        RunGeneralDeconvolution(grey, s, false, grey_sink, nullptr);
        for (std::size_t i = 0; i < grey.SampleCount(); ++i) {
            // Exact equality: any state carried from one plane to the next would show up as a
            // difference.
            ASSERT_EQ(outputs[k][i], grey.RedPlane()[i]) << "channel " << k << " at " << i;
        }
    }
}

TEST(GDEngine, PreviewBitmap) {
    image::TDataContainerRGB data(7, 3);
    for (std::size_t i = 0; i < data.SampleCount(); ++i) {
        data.RedPlane()[i] = 0.5f;
        data.GreenPlane()[i] = 1.5f;
        data.BluePlane()[i] = -0.2f;
    }
    // Values outside [0, 1] test saturation: 1.5 must reach 255 and -0.2 must stop at 0.
    const image::Bitmap24 picture = MakePreviewBitmap(data);
    ASSERT_EQ(picture.Width(), 7);
    ASSERT_EQ(picture.Height(), 3);
    // The last pixel of the last row; each pixel takes three bytes, so column 6 starts at byte 18.
    const std::uint8_t* p = picture.ScanLine(2) + 3 * 6;
    EXPECT_EQ(p[0], 0);    // blue
    EXPECT_EQ(p[1], 255);  // green
    EXPECT_EQ(p[2], 128);  // red: 127.5 rounds to even
}

// Covers 112 runs: four sizes, seven solvers, two kernel types and two targets. A motion sigma of
// 40 exceeds every image here, and each run must complete with all samples within [0, 1].
TEST(GDEngine, TinyImagesComeBackSound) {
    struct Size {
        std::int32_t w, h;
    };
    for (const Size size : {Size{1, 1}, Size{2, 5}, Size{5, 2}, Size{7, 7}}) {
        for (const Type type : kAllTypes) {
            for (const bool motion : {false, true}) {
                for (const TGDProcessing target :
                     {TGDProcessing::GD_LUMINANCE, TGDProcessing::GD_RGB}) {
                    image::TDataContainerRGB data(size.w, size.h);
                    Fill(data, 6);
                    GDSettings s;
                    s.Solver = {type, 5, 3.0f, 50.0f};
                    s.Processing = target;
                    s.PSFType = motion ? TGDPSFType::GD_MOTIONBLUR : TGDPSFType::GD_PARAMETRIC;
                    s.PSFSigma = motion ? 40.0f : 3.0f;
                    s.PSFRotation = 30.0f;
                    s.Dering = true;
                    RecordingSink sink;
                    ASSERT_EQ(RunGeneralDeconvolution(data, s, false, sink, nullptr),
                              GDRunResult::kCompleted);
                    for (std::size_t i = 0; i < data.SampleCount(); ++i) {
                        for (const float v :
                             {data.RedPlane()[i], data.GreenPlane()[i], data.BluePlane()[i]}) {
                            ASSERT_TRUE(v >= 0.0f && v <= 1.0f)
                                << size.w << "x" << size.h << " solver " << int(type);
                        }
                    }
                }
            }
        }
    }
}

// stop_after is handed to the sink. Every solver and target must then end cancelled, with no
// completion message and at most stop_after iteration messages.
TEST(GDEngine, StopRequestPostsNoCompletion) {
    for (const Type type : kAllTypes) {
        for (const TGDProcessing target : {TGDProcessing::GD_LUMINANCE, TGDProcessing::GD_RGB}) {
            for (const int stop_after : {0, 1}) {
                if (type == Type::GD_WD && stop_after > 0) continue;  // it posts nothing
                image::TDataContainerRGB data(12, 9);
                Fill(data, 3);
                GDSettings s;
                // Fifty iterations keep the stop well ahead of a natural end.
                s.Solver = {type, 50, 1.0f, 10.0f};
                s.Processing = target;
                RecordingSink sink(stop_after);
                EXPECT_EQ(RunGeneralDeconvolution(data, s, false, sink, nullptr),
                          GDRunResult::kCancelled);
                EXPECT_EQ(sink.Count(kFinalRunDone), 0);
                EXPECT_LE(sink.Count(kIterationDone), stop_after);
            }
        }
    }
}

}  // namespace
}  // namespace corvex::morrow
