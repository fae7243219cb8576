// Kernel planes and kernel pictures.
#include "plugins/morrow/deblur_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "plugins/morrow/deblur_kernel_pictures.h"
#include "test_planes.h"

namespace corvex::morrow {
namespace {

float At(const std::vector<float>& k, std::int32_t w, std::int32_t h, std::int32_t dx,
         std::int32_t dy) {
    return k[std::size_t(((dy % h) + h) % h) * w + std::size_t(((dx % w) + w) % w)];
}

double Sum(const std::vector<float>& k) { return std::accumulate(k.begin(), k.end(), 0.0); }

TEST(DeblurKernels, ParametricGaussianPeakRatioAndSymmetry) {
    const std::int32_t n = 64;
    const auto k = testing::ParametricKernel(n, n, 2.0f);
    EXPECT_NEAR(Sum(k), 1.0, 1e-5);
    EXPECT_EQ(*std::max_element(k.begin(), k.end()), k[0]);
    EXPECT_NEAR(At(k, n, n, 1, 0) / k[0], std::exp(-1.0 / 9.0), 1e-6);
    for (std::int32_t dy = -6; dy <= 6; ++dy)
        for (std::int32_t dx = -6; dx <= 6; ++dx)
            EXPECT_FLOAT_EQ(At(k, n, n, dx, dy), At(k, n, n, -dx, -dy)) << dx << "," << dy;
}

// The builder evaluates only where values can be non-zero; the plane must equal the plain
// evaluation of every sample, normalised by the float sum in row order.
TEST(DeblurKernels, ParametricEqualsEverySampleEvaluated) {
    struct Case {
        std::int32_t w, h;
        float sigma, aspect, rotation, kurtosis;
    };
    const Case cases[] = {{64, 48, 2.0f, 1.0f, 0.0f, 2.0f},   {61, 37, 3.0f, 0.2f, 33.0f, 0.8f},
                          {40, 40, 1.0f, 0.0f, 120.0f, 10.0f}, {33, 20, 6.0f, 1.0f, 0.0f, 0.3f},
                          {16, 16, 10.0f, 0.5f, 90.0f, 0.01f}};
    for (const Case& c : cases) {
        std::vector<float> k(std::size_t(c.w) * c.h);
        CreateParametricPSF(k.data(), c.w, c.h, c.sigma, c.aspect, c.rotation, c.kurtosis);
        const GeneralisedGaussian shape(c.sigma, c.aspect, c.rotation, c.kurtosis,
                                        float(c.w / 2), float(c.h / 2));
        std::vector<float> t(k.size());
        float sum = 0.0f;
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x) {
                const float v = std::clamp(shape.Value(x, y), 0.0f, 1.0f);
                t[std::size_t(y) * c.w + x] = v;
                sum += v;
            }
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x) {
                const float want = static_cast<float>(
                    double{t[std::size_t((y + c.h / 2) % c.h) * c.w + (x + c.w / 2) % c.w]} / sum);
                ASSERT_EQ(k[std::size_t(y) * c.w + x], want) << c.sigma << " " << x << "," << y;
            }
    }
}

TEST(DeblurKernels, KernelsThatAreTheIdentity) {
    struct Case {
        const char* name;
        bool motion;
        float size;
    };
    for (const Case c : {Case{"parametric 0.01", false, 0.01f}, Case{"motion 0.5", true, 0.5f}}) {
        const std::int32_t w = 20, h = 15;
        const auto k = c.motion ? testing::MotionKernel(w, h, c.size, 0.0f)
                                : testing::ParametricKernel(w, h, c.size);
        EXPECT_EQ(k[0], 1.0f) << c.name;
        EXPECT_EQ(Sum(k), 1.0) << c.name;
    }
}

TEST(DeblurKernels, AspectRatioAndRotationOrientTheEllipse) {
    const std::int32_t n = 48;
    std::vector<float> k(std::size_t(n) * n);
    CreateParametricPSF(k.data(), n, n, 2.0f, 0.5f, 90.0f, 2.0f);
    // Twice as long along y: the value at (0, 2d) equals the value at (d, 0).
    for (std::int32_t d = 1; d <= 3; ++d) {
        EXPECT_NEAR(At(k, n, n, 0, 2 * d), At(k, n, n, d, 0), 1e-6 * k[0]) << d;
        EXPECT_GT(At(k, n, n, 0, d), At(k, n, n, d, 0));
    }
}

TEST(DeblurKernels, MotionLengthOneHasTenthWeightedEnds) {
    const std::int32_t w = 16, h = 9;
    const auto k = testing::MotionKernel(w, h, 1.0f, 0.0f);
    EXPECT_NEAR(k[0], 10.0f / 12.0f, 1e-6);
    EXPECT_NEAR(At(k, w, h, 1, 0), 1.0f / 12.0f, 1e-6);
    EXPECT_NEAR(At(k, w, h, -1, 0), 1.0f / 12.0f, 1e-6);
    EXPECT_NEAR(Sum(k), 1.0, 1e-6);
}

TEST(DeblurKernels, MotionLineLongerThanThePlaneIsCut) {
    // A 60-sample line on planes far smaller: only the part on the plane counts, the
    // kernel stays normalised and keeps the line's symmetry; nothing piles up at an edge.
    struct Case {
        std::int32_t w, h;
        float angle;
    };
    for (const Case c : {Case{1, 1, 0.0f}, Case{2, 5, 90.0f}, Case{9, 7, 30.0f},
                         Case{14, 14, 0.0f}}) {
        const auto k = testing::MotionKernel(c.w, c.h, 60.0f, c.angle);
        EXPECT_NEAR(Sum(k), 1.0, 1e-5) << c.w << "x" << c.h;
        for (const float v : k) EXPECT_TRUE(std::isfinite(v) && v >= 0.0f);
        if (c.w == 14) {
            // Angle 0 on an even width: the row through the centre is evenly covered.
            for (std::int32_t x = 1; x < c.w; ++x) EXPECT_NEAR(k[std::size_t(x)], k[1], 1e-6);
        }
    }
}

TEST(DeblurKernelPictures, Sizes) {
    EXPECT_EQ(CreateParametricPSFBitmap(2.0f, 1.0f, 0.0f, 2.0f).Width(), 11);
    EXPECT_EQ(CreateParametricPSFBitmap(0.01f, 1.0f, 0.0f, 2.0f).Width(), 1);
    const auto motion = CreateMotionBlurPSFBitmap(10.0f, 0.0f);
    ASSERT_TRUE(motion.has_value());
    EXPECT_EQ(motion->Width(), 13);
    EXPECT_EQ(motion->Height(), 13);
    // The line is centred on (6, 6): full white there and symmetric about it.
    const auto red = [&](int x, int y) { return motion->ScanLine(y)[3 * x + 2]; };
    EXPECT_EQ(red(6, 6), 255);
    for (int d = 1; d <= 6; ++d) EXPECT_EQ(red(6 - d, 6), red(6 + d, 6)) << d;
    EXPECT_EQ(red(6, 5), 0);
}

TEST(DeblurKernelPictures, ParametricPictureIsGreyWithWhitePeak) {
    const auto picture = CreateParametricPSFBitmap(3.0f, 0.4f, 30.0f, 2.0f);
    const int c = picture.Width() / 2;
    const std::uint8_t* centre = picture.ScanLine(c) + 3 * c;
    EXPECT_EQ(centre[0], 255);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
        }
    }
}

// The centre is rotated with the double sine and cosine and the samples with their float
// roundings: at a rotated centre r is a rounding above 0, and a small kurtosis lifts that
// to a visible drop of the peak. Bytes worked out from the formula by a separate
// calculation.
TEST(DeblurKernelPictures, RotatedCentreKeepsItsRoundingDistance) {
    struct Case {
        float sigma, aspect, rotation, kurtosis;
        int centre_byte;
    };
    const Case cases[] = {{2.0f, 1.0f, 30.0f, 0.1f, 207},
                          {3.0f, 1.0f, 45.0f, 0.1f, 211},
                          {2.0f, 1.0f, 0.0f, 0.1f, 255},
                          {2.0f, 1.0f, 30.0f, 2.0f, 255}};
    for (const Case& c : cases) {
        const auto picture = CreateParametricPSFBitmap(c.sigma, c.aspect, c.rotation, c.kurtosis);
        const int n = picture.Width() / 2;
        EXPECT_EQ(picture.ScanLine(n)[3 * n], c.centre_byte) << c.rotation << " " << c.kurtosis;
    }
}

TEST(DeblurKernelPictures, CanvasLineBlendsColourAndStaysOnTheCanvas) {
    image::Bitmap24 canvas(8, 8);
    DrawAntialiasedCanvasLine(canvas, 1.0, 3.0, 6.0, 3.0, 0x0080FF);  // red FF, green 80
    const std::uint8_t* p = canvas.ScanLine(3) + 3 * 3;
    EXPECT_EQ(p[2], 0xFF);
    EXPECT_EQ(p[1], 0x80);
    EXPECT_EQ(p[0], 0x00);
    // Far off the canvas and across its edges: nothing is written outside.
    image::Bitmap24 small(3, 3);
    DrawAntialiasedCanvasLine(small, -20.0, -5.0, 30.0, 12.0, 0xFFFFFF);
    DrawAntialiasedCanvasLine(small, -1.0, 1.0, 9.0, 1.0, 0xFFFFFF);
    EXPECT_EQ(small.ScanLine(1)[3 * 1], 255);
}

}  // namespace
}  // namespace corvex::morrow
