/*
 * Tests the host-facing calls on raw image buffers. RunMultiscaleSharpen is run at several bit
 * depths and compared byte for byte with the literal engine, and a stopped run is checked.
 * MultiscaleSharpenPreview is tested on an image smaller than the preview, and CopyPreviewSection
 * and PreviewSectionSize are tested too. HostPair builds an input and an output buffer and the
 * host::HostImage that points at them; LiteralOutput produces the expected output bytes.
 */
#include "plugins/tessel/tessel_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "plugins/tessel/preview_section.h"
#include "tests/image/host_image.h"
#include "tests/tessel/literal_tessel.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::tessel {
namespace {

using image::TDataContainerRGB;

struct HostPair {
    HostPair(std::int32_t width, std::int32_t height, std::int32_t bpp, std::uint32_t seed)
        : in(width, height, bpp, 3), out(width, height, bpp, 5) {
        // Only the input is randomized, so the output shows exactly what a run wrote.
        in.Randomize(seed);
        image.inData = in.data();
        image.outData = out.data();
        image.BPP = bpp;
        image.PS_Width = width;
        image.PS_Height = height;
        // Input and output keep separate strides, so the code under test must use OutStride when
        // writing.
        image.Stride = in.stride;
        image.OutStride = out.stride;
        // 24 and 48 bpp are RGB at 8 and 16 bits per channel; 8 and 16 bpp are grey.
        image.ColorImage = bpp == 24 || bpp == 48;
    }
    image::testing::HostImage in, out;
    host::HostImage image;
};

// What the literal engine writes for the whole image, in the output buffer's layout.
std::vector<std::uint8_t> LiteralOutput(HostPair& p, const TTSLSettings& settings) {
    // The whole image is converted, corners (0, 0) to (w - 1, h - 1). The literal pre-calculation
    // uses the settings' own filter before recombining.
    const std::int32_t w = p.image.PS_Width, h = p.image.PS_Height;
    TDataContainerRGB source(w, h), result(w, h);
    source.CopyAndConvertFromImage(p.in.data(), 0, 0, w - 1, h - 1, w, h, p.image.BPP, p.in.stride);
    literal::DoProcessing(source, literal::CalculateWavelets(source, settings.Filter), settings,
                          result);
    // A fresh host image with the output's layout receives the result, so its bytes compare
    // directly with p.out.bytes, stride padding included.
    image::testing::HostImage expected(w, h, p.image.BPP, 5);
    result.CopyAndConvertToImage(expected.data(), 0, 0, w - 1, h - 1, w, h, p.image.BPP,
                                 expected.stride);
    return expected.bytes;
}

// The OK path on 8-bit RGB and 16-bit grey, down to one pixel, gives the literal engine's
// bytes, written with the output's own stride.
TEST(RunMultiscaleSharpen, EqualsLiteralEngineOnHostBuffers) {
    struct Case {
        std::int32_t width, height, bpp;
    };
    // Covers one pixel, square, wide and tall shapes at each depth, plus 48-bit colour and 8-bit
    // grey.
    const Case cases[] = {{1, 1, 24}, {7, 7, 24},   {31, 12, 24}, {1, 1, 16},
                          {7, 7, 16}, {12, 31, 16}, {9, 5, 48},   {5, 9, 8}};
    const TTSLSettings settings{1.2f, 0.8f, 0.4f, 0.2f, 0.1f, 30.0f, TTSLFilter::TSL_GAUSSIAN};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bpp " << c.bpp);
        HostPair p(c.width, c.height, c.bpp, c.width * 3 + c.bpp);
        const std::vector<std::uint8_t> before = p.in.bytes;
        testing::RecordingSink sink;
        ASSERT_TRUE(RunMultiscaleSharpen(p.image, settings, sink));
        EXPECT_EQ(p.out.bytes, LiteralOutput(p, settings));
        // The input buffer must come through unchanged.
        EXPECT_EQ(p.in.bytes, before);
    }
}

TEST(RunMultiscaleSharpen, StoppedRunLeavesTheOutputAlone) {
    HostPair p(40, 30, 24, 1);
    testing::RecordingSink stop(10);
    // Default settings are enough, because the sink stops the run before anything is written.
    EXPECT_FALSE(RunMultiscaleSharpen(p.image, {}, stop));
    // The output buffer keeps its initial zero bytes.
    for (std::uint8_t byte : p.out.bytes) ASSERT_EQ(byte, 0);
}

// The preview of an image smaller than 500 by 500 is the image alone, processed on its own:
// nothing black beyond its edges reaches it through the blurs.
TEST(MultiscaleSharpenPreview, SmallImageIsProcessedAlone) {
    HostPair p(23, 17, 24, 4);
    const TTSLSettings settings{2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 100.0f, TTSLFilter::TSL_CAUCHY};
    testing::RecordingSink sink;
    // The section starts at (0, 0). At 23 x 17 the picture covers the whole image.
    const image::Bitmap24 bitmap = MultiscaleSharpenPreview(p.image, 0, 0, settings, sink);
    TDataContainerRGB source(23, 17), result(23, 17);
    // The corner arguments are inclusive, so (22, 16) is the last pixel.
    source.CopyAndConvertFromImage(p.in.data(), 0, 0, 22, 16, 23, 17, 24, p.in.stride);
    literal::DoProcessing(source, literal::CalculateWavelets(source, settings.Filter), settings,
                          result);
    const image::Bitmap24 expected = literal::MakePreviewBitmap(result);
    ASSERT_EQ(bitmap.Width(), 23);
    ASSERT_EQ(bitmap.Height(), 17);
    for (std::int32_t y = 0; y < 17; ++y) {
        for (std::int32_t x = 0; x < 3 * 23; ++x) {
            ASSERT_EQ(bitmap.ScanLine(y)[x], expected.ScanLine(y)[x]) << x << "," << y;
        }
    }
}

TEST(CopyPreviewSection, TakesTheSectionAndStaysInsideTheImage) {
    TDataContainerRGB image(8, 6);
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            image.SetPixel(x, y, {float(x), float(y), float(x * 10 + y)});
        }
    }
    struct Case {
        std::int32_t left, top, expected_left, expected_top;
    };
    // The section is 5 x 4 inside an 8 x 6 image. (2, 1) fits as given. (5, 4) would overhang, so
    // it is moved to (3, 2), that is 8 - 5 and 6 - 4. (-3, -1) is moved to (0, 0).
    for (const Case& c : {Case{2, 1, 2, 1}, Case{5, 4, 3, 2}, Case{-3, -1, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.top);
        TDataContainerRGB section(5, 4);
        CopyPreviewSection(image, c.left, c.top, section);
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 5; ++x) {
                const image::TRGB96Pixel p = section.GetPixel(x, y);
                // Red holds x and green holds y in the image, so each section pixel shows which
                // image pixel it came from.
                EXPECT_EQ(p.Red, float(x + c.expected_left));
                EXPECT_EQ(p.Green, float(y + c.expected_top));
            }
        }
    }
    // The section size is capped at 500: 320 stays 320 and 501 becomes 500.
    EXPECT_EQ(PreviewSectionSize(320), 320);
    EXPECT_EQ(PreviewSectionSize(501), 500);
}

}  // namespace
}  // namespace corvex::tessel
