// The engine over RGB containers: colour handling, messages, previews, tiny images, stops.
#include "plugins/morrow/gd_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

TEST(GDEngine, PureRedThroughAnIdentityRun) {
    image::TDataContainerRGB data(9, 6);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 9; ++x) data.SetPixel(x, y, {1.0f, 0.0f, 0.0f});
    RecordingSink sink;
    ASSERT_EQ(RunGeneralDeconvolution(data, IdentityRun(false), false, sink, nullptr),
              GDRunResult::kCompleted);
    const image::TRGB96Pixel p = data.GetPixel(4, 3);
    EXPECT_EQ(p.Red, 1.0f);
    EXPECT_EQ(p.Green, 0.0f);
    EXPECT_NEAR(p.Blue, 0.0003f, 0.0001f);
    EXPECT_EQ(sink.messages, std::vector<std::uint32_t>{kFinalRunDone});
}

TEST(GDEngine, IdentityRunKeepsEveryPixel) {
    for (const bool linear : {false, true}) {
        image::TDataContainerRGB data(13, 8);
        Fill(data, 4);
        image::TDataContainerRGB original(13, 8);
        Fill(original, 4);
        RecordingSink sink;
        RunGeneralDeconvolution(data, IdentityRun(linear), false, sink, nullptr);
        for (std::size_t i = 0; i < data.SampleCount(); ++i) {
            // The colour matrices are inverses only to about three decimals.
            EXPECT_NEAR(data.RedPlane()[i], original.RedPlane()[i], 2e-3) << i;
            EXPECT_NEAR(data.GreenPlane()[i], original.GreenPlane()[i], 2e-3) << i;
            EXPECT_NEAR(data.BluePlane()[i], original.BluePlane()[i], 2e-3) << i;
        }
    }
    // Grey through linear light: only the luminance is linearised and comes back.
    image::TDataContainerRGB grey(5, 5);
    for (std::size_t i = 0; i < grey.SampleCount(); ++i) {
        grey.RedPlane()[i] = grey.GreenPlane()[i] = grey.BluePlane()[i] = 0.3f;
    }
    RecordingSink sink;
    RunGeneralDeconvolution(grey, IdentityRun(true), false, sink, nullptr);
    EXPECT_NEAR(grey.GetPixel(2, 2).Green, 0.3f, 1e-6);
}

TEST(GDEngine, MessagesPerTarget) {
    struct Case {
        TGDProcessing target;
        Type type;
        bool preview;
        int iterations_posted;
    };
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
        RunGeneralDeconvolution(data, s, c.preview, sink, &bitmap);
        EXPECT_EQ(sink.Count(kIterationDone), c.iterations_posted) << int(c.type);
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(sink.messages.back(), c.preview ? kPreviewRunDone : kFinalRunDone);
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
            grey.RedPlane()[i] = grey.GreenPlane()[i] = grey.BluePlane()[i] = inputs[k][i];
        }
        RecordingSink grey_sink;
        RunGeneralDeconvolution(grey, s, false, grey_sink, nullptr);
        for (std::size_t i = 0; i < grey.SampleCount(); ++i) {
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
    const image::Bitmap24 picture = MakePreviewBitmap(data);
    ASSERT_EQ(picture.Width(), 7);
    ASSERT_EQ(picture.Height(), 3);
    const std::uint8_t* p = picture.ScanLine(2) + 3 * 6;
    EXPECT_EQ(p[0], 0);    // blue
    EXPECT_EQ(p[1], 255);  // green
    EXPECT_EQ(p[2], 128);  // red: 127.5 rounds to even
}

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

TEST(GDEngine, StopRequestPostsNoCompletion) {
    for (const Type type : kAllTypes) {
        for (const TGDProcessing target : {TGDProcessing::GD_LUMINANCE, TGDProcessing::GD_RGB}) {
            for (const int stop_after : {0, 1}) {
                if (type == Type::GD_WD && stop_after > 0) continue;  // it posts nothing
                image::TDataContainerRGB data(12, 9);
                Fill(data, 3);
                GDSettings s;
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
