/*
 * Checks that BuildKernel yields 25 symmetric weights centred on index 12 for each of the four
 * shapes, with a sum and a usable flag that the blur relies on. The same kernels then drive
 * SeparableBlur, whose output is compared with a flat plane, a normalised outer product and the
 * literal blur from the halden helpers. It also covers the row and column passes on image
 * containers and the greyscale kernel pictures. Tests that switch the instruction set put the best
 * one back before they finish.
 */
#include "math/blur_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/blur_kernel_bitmap.h"
#include "math/blur_separable.h"
#include "math/convolve_pass.h"
#include "platform/cpu_dispatch.h"
#include "tests/halden/literal_deconvolution.h"

namespace corvex::math {
namespace {

namespace lit = halden::literal;

// These are the shapes BuildKernel gives weights for; MOFFAT, MOTION and SCRIPT are expected to
// come back unusable.
constexpr TPSFType kShapes[] = {TPSFType::PSF_GAUSSIAN, TPSFType::PSF_EXPONENTIAL,
                                TPSFType::PSF_LORENTZIAN, TPSFType::PSF_CAUCHY};

// Copies the weight array and its stored sum into the literal form, so both blurs normalise by
// exactly the same float sum.
lit::Kernel ToLiteral(const BlurKernel& kernel) {
    lit::Kernel out;
    out.k = kernel.Kernel;
    out.sum = kernel.KernelSum;
    return out;
}

// A fixed seed makes every plane repeatable, with values uniform in [0, 1).
lit::Plane RandomPlane(std::int32_t w, std::int32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    lit::Plane p(w, h);
    for (float& v : p.v) v = dist(rng);
    return p;
}

// A fresh SeparableBlur is built for the plane's width on every call, so these results never
// depend on an object that was reused.
lit::Plane FastBlur(const BlurKernel& kernel, const lit::Plane& src) {
    lit::Plane dst(src.width, src.height);
    SeparableBlur(kernel, src.width).Apply(src.v.data(), dst.v.data(), src.width, src.height);
    return dst;
}

// Walks the length of `a` only, so both planes must hold the same number of values.
float MaxDiff(const lit::Plane& a, const lit::Plane& b) {
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.v.size(); ++i)
        worst = std::max(worst, std::fabs(a.v[i] - b.v[i]));
    return worst;
}

// Entry d + 12 is the weight at offset d. For example, Gaussian w = 2, d = 12 gives exp(-144 / 8)
// = exp(-18), and Cauchy w = 10, d = 12 gives 1 / (1 + 144 / 100).
TEST(BuildKernelTest, WeightsOfTheFourShapes) {
    struct Case {
        TPSFType type;
        float w;
        int d;
        double expected;
    };
    const Case cases[] = {
        {TPSFType::PSF_GAUSSIAN, 2.0f, 0, 1.0},
        {TPSFType::PSF_GAUSSIAN, 2.0f, 12, std::exp(-18.0)},
        {TPSFType::PSF_GAUSSIAN, 2.0f, -12, std::exp(-18.0)},
        {TPSFType::PSF_EXPONENTIAL, 1.0f, 5, std::exp(-5.0)},
        {TPSFType::PSF_EXPONENTIAL, 2.0f, -8, std::exp(-2.0)},  // |d| / w^2, not |d| / w
        {TPSFType::PSF_LORENTZIAN, 2.0f, 2, 0.2},               // 1 / (1 + d^4 / w^2)
        {TPSFType::PSF_CAUCHY, 10.0f, 12, 1.0 / (1.0 + 1.44)},
        {TPSFType::PSF_CAUCHY, 10.0f, -12, 1.0 / (1.0 + 1.44)},
    };
    for (const Case& c : cases) {
        const BlurKernel k = BuildKernel(c.type, c.w);
        EXPECT_FLOAT_EQ(k.Kernel[c.d + 12], static_cast<float>(c.expected))
            << "type " << int(c.type) << " w " << c.w << " d " << c.d;
    }
}

// KernelSum must equal a float sum taken over entries 0..24 in index order, bit for bit. Entries
// 25..127 must stay zero, and offset +d must mirror -d.
TEST(BuildKernelTest, SumIsTheFloatRunningSumAndUnusedEntriesStayZero) {
    for (TPSFType type : kShapes) {
        for (float w : {0.1f, 1.0f, 2.0f, 7.5f, 20.0f}) {
            const BlurKernel k = BuildKernel(type, w);
            float sum = 0.0f;
            for (int i = 0; i < 25; ++i) sum += k.Kernel[i];
            EXPECT_EQ(k.KernelSum, sum);
            for (int i = 25; i < 128; ++i) ASSERT_EQ(k.Kernel[i], 0.0f);
            for (int d = 1; d <= 12; ++d) EXPECT_EQ(k.Kernel[12 + d], k.Kernel[12 - d]);
            EXPECT_TRUE(k.Usable());
        }
    }
    // With w = 2 the tail at d = 12 is only exp(-18), so the sum is close to the Gaussian integral
    // w * sqrt(2 pi), about 5.013.
    EXPECT_NEAR(BuildKernel(TPSFType::PSF_GAUSSIAN, 2.0f).KernelSum, 2.0 * std::sqrt(2 * M_PI),
                1e-4);
}

// A zero width, or a shape with no weights built, must leave the kernel flagged unusable so
// callers can skip it.
TEST(BuildKernelTest, ZeroWidthAndUnhandledShapesAreUnusable) {
    for (TPSFType type : kShapes) EXPECT_FALSE(BuildKernel(type, 0.0f).Usable());
    for (TPSFType type : {TPSFType::PSF_MOFFAT, TPSFType::PSF_MOTION, TPSFType::PSF_SCRIPT}) {
        const BlurKernel k = BuildKernel(type, 2.0f);
        EXPECT_EQ(k.KernelSum, 0.0f);
        EXPECT_FALSE(k.Usable());
    }
}

// Weights divided by their own sum keep a flat plane flat, edges included, up to float rounding.
// This must hold even for 1x1 and for planes thinner than the 25 taps.
TEST(SeparableBlurTest, ConstantPlaneIsUnchangedUpToTheBorders) {
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 7}, {30, 3}, {3, 30}, {300, 41}};
    for (TPSFType type : kShapes) {
        const BlurKernel kernel = BuildKernel(type, 3.0f);
        for (auto [w, h] : sizes) {
            const lit::Plane flat(w, h, 0.37f);
            const lit::Plane out = FastBlur(kernel, flat);
            EXPECT_LE(MaxDiff(out, flat), 2e-7f) << w << "x" << h << " type " << int(type);
        }
    }
}

// The impulse at (30, 28) lies at least 12 samples from every edge of the 61x57 plane, so no
// border falls inside the response.
TEST(SeparableBlurTest, ImpulseResponseIsTheOuterProduct) {
    const BlurKernel kernel = BuildKernel(TPSFType::PSF_GAUSSIAN, 4.0f);
    lit::Plane impulse(61, 57);
    impulse.at(30, 28) = 1.0f;
    const lit::Plane out = FastBlur(kernel, impulse);
    const double sum = kernel.KernelSum;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int dx = x - 30;
            const int dy = y - 28;
            double expected = 0.0;
            if (std::abs(dx) <= 12 && std::abs(dy) <= 12) {
                // Column weight times row weight, divided by the sum squared, since each of the
                // two passes divides by KernelSum once.
                expected = double(kernel.Kernel[12 - dx]) * kernel.Kernel[12 - dy] / (sum * sum);
            }
            ASSERT_NEAR(out.at(x, y), expected, 1e-7) << x << "," << y;
        }
    }
}

// Every code path the processor has, against the plain definition, on sizes that exercise
// the vector blocks, their remainders and the clamped borders.
TEST(SeparableBlurTest, FastPassesMatchTheLiteralBlur) {
    const std::pair<int, int> sizes[] = {{1, 1},   {7, 7},    {1, 50},    {50, 1},  {13, 29},
                                         {25, 26}, {257, 31}, {300, 200}, {40, 700}};
    // Levels this processor cannot run are skipped, because UseSimdLevel returns false for them.
    for (SimdLevel isa : kSimdLevels) {
        if (!UseSimdLevel(isa)) continue;
        unsigned seed = 1;
        for (TPSFType type : kShapes) {
            const BlurKernel kernel = BuildKernel(type, 2.5f);
            for (auto [w, h] : sizes) {
                // The seed goes up with every case, so no two sizes or shapes share a source
                // plane.
                const lit::Plane src = RandomPlane(w, h, seed++);
                lit::Plane expected(w, h);
                lit::Blur(ToLiteral(kernel), src, expected);
                EXPECT_LE(MaxDiff(FastBlur(kernel, src), expected), 1e-6f)
                    << SimdLevelName(isa) << " " << w << "x" << h << " type " << int(type);
            }
        }
    }
    // Puts the dispatch back on the best level so later tests do not run on the last forced one.
    UseBestSimdLevel();
}

// One object reused over planes of growing and shrinking width (its row rings are made for
// the first width and must grow).
TEST(SeparableBlurTest, ReusedObjectFollowsThePlaneWidth) {
    const BlurKernel kernel = BuildKernel(TPSFType::PSF_GAUSSIAN, 1.7f);
    // Made for width 8; the later Apply calls pass widths of 333 and then 20.
    const SeparableBlur blur(kernel, 8);
    unsigned seed = 40;
    for (auto [w, h] : {std::pair{8, 90}, std::pair{333, 150}, std::pair{20, 70}}) {
        const lit::Plane src = RandomPlane(w, h, seed++);
        lit::Plane expected(w, h), out(w, h);
        lit::Blur(ToLiteral(kernel), src, expected);
        blur.Apply(src.v.data(), out.v.data(), w, h);
        EXPECT_LE(MaxDiff(out, expected), 1e-6f) << w << "x" << h;
    }
}

TEST(SeparableBlurTest, SingleRowAndColumnCallsMatchTheLiteralOnes) {
    const BlurKernel kernel = BuildKernel(TPSFType::PSF_CAUCHY, 1.5f);
    const lit::Plane src = RandomPlane(40, 33, 7);
    // Only row 5 and column 17 of dest are compared below; the rest of dest is never checked.
    image::TDataContainer source(40, 33, false), dest(40, 33, false);
    std::copy(src.v.begin(), src.v.end(), source.ImageDataPtr());
    lit::Plane expected(40, 33);
    lit::ConvolveRow(5, ToLiteral(kernel), src, expected);
    lit::ConvolveColumn(17, ToLiteral(kernel), src, expected);
    ConvolveRow(5, kernel, source, dest);
    ConvolveColumn(17, kernel, source, dest);
    for (int x = 0; x < 40; ++x) EXPECT_NEAR(dest.GetPixel(x, 5), expected.at(x, 5), 1e-6);
    for (int y = 0; y < 33; ++y) EXPECT_NEAR(dest.GetPixel(17, y), expected.at(17, y), 1e-6);
}

// Pixels take three bytes each, and this reads the first channel of pixel x.
int Grey(const image::Bitmap24& b, int x, int y) { return b.ScanLine(y)[3 * x]; }

TEST(KernelBitmapTest, PicturesPeakAtTheCentre) {
    using Draw = std::optional<image::Bitmap24> (*)(std::int32_t, std::int32_t, float);
    for (Draw draw : {&GaussianKernelBitmap, &ExponentialKernelBitmap, &LorentzianKernelBitmap,
                      &CauchyKernelBitmap}) {
        const auto picture = draw(50, 50, 2.0f);
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->Width(), 50);
        int brightest = -1, bx = 0, by = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 50; ++x) {
                const std::uint8_t* p = picture->ScanLine(y) + 3 * x;
                // Every pixel must be grey, with all three channels equal.
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
                // The strict comparison keeps the first maximum in scan order, so an equally
                // bright pixel earlier on would fail the centre check.
                if (p[0] > brightest) brightest = p[0], bx = x, by = y;
            }
        }
        // The centre of a 50x50 picture is (25, 25), and its value must scale to full brightness.
        EXPECT_EQ(brightest, 255);
        EXPECT_EQ(bx, 25);
        EXPECT_EQ(by, 25);
    }
}

TEST(KernelBitmapTest, ValuesAndFailures) {
    const auto gaussian = GaussianKernelBitmap(50, 50, 2.0f);
    ASSERT_TRUE(gaussian);
    // exp(-(3^2 + 0^2) / 8) * 255 = 83.27
    EXPECT_EQ(Grey(*gaussian, 28, 25), 83);
    const auto lorentzian = LorentzianKernelBitmap(50, 50, 3.0f);
    const auto cauchy = CauchyKernelBitmap(50, 50, 3.0f);
    ASSERT_TRUE(lorentzian && cauchy);
    // The Cauchy picture is the Lorentzian one (in float precision).
    int differing = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            // A difference of one grey level is allowed for float rounding; anything larger
            // counts.
            differing += std::abs(Grey(*lorentzian, x, y) - Grey(*cauchy, x, y)) > 1;
        }
    }
    EXPECT_EQ(differing, 0);
    // A zero width in the kernel, or a zero picture side, must give an empty optional.
    EXPECT_FALSE(GaussianKernelBitmap(50, 50, 0.0f));
    EXPECT_FALSE(ExponentialKernelBitmap(50, 50, 0.0f));
    EXPECT_FALSE(LorentzianKernelBitmap(50, 50, 0.0f));
    EXPECT_FALSE(CauchyKernelBitmap(50, 50, 0.0f));
    EXPECT_FALSE(GaussianKernelBitmap(0, 50, 2.0f));
}

}  // namespace
}  // namespace corvex::math
