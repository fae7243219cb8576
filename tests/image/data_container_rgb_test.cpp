/*
 * Checks TDataContainerRGB's conversions between host pixel buffers and its three float planes by
 * comparing them with slow reference loops built on the testing getters and setters. On reading,
 * host samples are divided by the layout's scale (255 for 8-bit and 32767 for 16-bit, as the
 * expected values below show). On writing, they are multiplied back, clamped to that scale and
 * rounded with ties going to even. Fixed cases then pin down single behaviours: full-scale 16-bit
 * values, odd row padding, grey layouts, where a rectangle lands, unknown layouts and a refused
 * allocation.
 */
#include "image/data_container_rgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "host_image.h"
#include "image/host_conversion.h"
#include "platform/messages.h"

namespace corvex::image {
namespace {

using testing::HostImage;

// The conversions exactly as described, one pixel at a time through the accessors.
void LiteralFromImage(TDataContainerRGB& c, const void* data, int left, int top, int right,
                      int bottom, int bpp, int stride) {
    // Reading divides in double and only then narrows to float. The fast conversion must give the
    // same bits, because SamePlanes compares raw memory.
    const double s = testing::ScaleFor(bpp);
    for (int i = top; i <= bottom; ++i) {
        for (int j = left; j <= right; ++j) {
            std::uint16_t r, g, b;
            testing::GetterFor(bpp)(data, j, i, r, g, b, stride);
            // The rectangle is moved to the container's origin: host sample (left, top) becomes
            // container pixel (0, 0).
            c.SetPixel(
                j - left, i - top,
                {static_cast<float>(r / s), static_cast<float>(g / s), static_cast<float>(b / s)});
        }
    }
}

// Reference output rounding: scale, clamp into [0, scale], then std::nearbyint. Under the default
// rounding mode that sends halves to the even neighbour, so 0.5 * 255 = 127.5 becomes 128.
std::uint16_t LiteralOut(float v, float scale) {
    float f = v * scale;
    if (f > scale) f = scale;
    if (f < 0.0f) f = 0.0f;
    return static_cast<std::uint16_t>(std::nearbyint(f));
}

void LiteralToImage(const TDataContainerRGB& c, void* data, int left, int top, int right,
                    int bottom, int bpp, int stride) {
    const auto s = static_cast<float>(testing::ScaleFor(bpp));
    for (int i = top; i <= bottom; ++i) {
        for (int j = left; j <= right; ++j) {
            // Unlike reading, writing uses the same coordinates on both sides: container pixel (j,
            // i) goes to host sample (j, i).
            const TRGB96Pixel p = c.GetPixel(j, i);
            testing::SetterFor(bpp)(data, j, i, LiteralOut(p.Red, s), LiteralOut(p.Green, s),
                                    LiteralOut(p.Blue, s), stride);
        }
    }
}

// Bitwise comparison of all three planes, so even a one-ulp difference between the fast and the
// literal reading fails.
bool SamePlanes(const TDataContainerRGB& a, const TDataContainerRGB& b) {
    const std::size_t bytes = a.SampleCount() * sizeof(float);
    return std::memcmp(a.RedPlane(), b.RedPlane(), bytes) == 0 &&
           std::memcmp(a.GreenPlane(), b.GreenPlane(), bytes) == 0 &&
           std::memcmp(a.BluePlane(), b.BluePlane(), bytes) == 0;
}

void FillRandom(TDataContainerRGB& c, std::uint32_t seed) {
    std::mt19937 rng(seed);
    // The values reach a little outside [0, 1], so the write path's clamping is exercised at both
    // ends.
    std::uniform_real_distribution<float> dist(-0.2f, 1.2f);
    for (float* plane : {c.RedPlane(), c.GreenPlane(), c.BluePlane()}) {
        for (std::size_t k = 0; k < c.SampleCount(); ++k) plane[k] = dist(rng);
    }
}

struct Shape {
    // padding is the number of extra bytes at the end of each host row.
    int width, height, padding;
};

// Sizes from a single pixel to several row bands of the pool, odd strides included.
constexpr Shape kShapes[] = {{1, 1, 0}, {7, 7, 1}, {33, 5, 3}, {300, 401, 2}};
// Bits per pixel: 8 and 16 are grey, and 24 and 48 are three-channel RGB with 8- or 16-bit
// samples.
constexpr int kLayouts[] = {8, 16, 24, 48};

TEST(TDataContainerRGB, ConversionsMatchTheLiteralPerPixelFormulas) {
    for (const Shape& shape : kShapes) {
        for (const int bpp : kLayouts) {
            SCOPED_TRACE(::testing::Message() << shape.width << "x" << shape.height << " bpp "
                                              << bpp << " padding " << shape.padding);
            HostImage host(shape.width, shape.height, bpp, shape.padding);
            // The seed depends on both shape and layout, so each combination sees different data.
            host.Randomize(shape.width * 31 + bpp);
            // The whole image and an inner rectangle (rows and columns 1 .. size-2).
            const int r = shape.width - 1, b = shape.height - 1;
            // For a width or height of 1 or 2, the inner rectangle falls back to the full extent
            // in that direction. For example, width 2 gives r = 1, so columns 0..1 are used both
            // times.
            for (const auto [l, t, rr, bb] :
                 {std::array{0, 0, r, b},
                  std::array{r > 1 ? 1 : 0, b > 1 ? 1 : 0, r > 1 ? r - 1 : r, b > 1 ? b - 1 : b}}) {
                TDataContainerRGB fast(shape.width, shape.height),
                    literal(shape.width, shape.height);
                // Both containers start zeroed, so samples outside the copied rectangle must also
                // match.
                fast.CopyAndConvertFromImage(host.data(), l, t, rr, bb, 0, 0, bpp, host.stride);
                LiteralFromImage(literal, host.data(), l, t, rr, bb, bpp, host.stride);
                EXPECT_TRUE(SamePlanes(fast, literal));

                // Both containers get identical random planes before writing, so any difference in
                // the output bytes comes from the conversion alone.
                FillRandom(fast, l + 17 * bpp);
                // Four bytes per float sample.
                std::memcpy(literal.RedPlane(), fast.RedPlane(), fast.SampleCount() * 4);
                std::memcpy(literal.GreenPlane(), fast.GreenPlane(), fast.SampleCount() * 4);
                std::memcpy(literal.BluePlane(), fast.BluePlane(), fast.SampleCount() * 4);
                // Both outputs start as copies of the input image. Bytes outside the rectangle and
                // the row padding must therefore stay identical for the whole-buffer comparison to
                // pass.
                HostImage out_fast = host, out_literal = host;
                fast.CopyAndConvertToImage(out_fast.data(), l, t, rr, bb, 0, 0, bpp, host.stride);
                LiteralToImage(literal, out_literal.data(), l, t, rr, bb, bpp, host.stride);
                EXPECT_EQ(out_fast.bytes, out_literal.bytes);
            }
        }
    }
}

TEST(TDataContainerRGB, HostValuesReadAndWriteBackOnTheirScale) {
    struct Case {
        int bpp;
        std::uint16_t host;
        float read;
    };
    // 16-bit full scale 32768 reads slightly above 1 and comes back as 32767.
    const Case cases[] = {{24, 200, 0.784314f},    {24, 100, 0.392157f},   {24, 0, 0.0f},
                          {48, 32768, 1.0000305f}, {48, 16384, 0.500015f}, {48, 32767, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bpp " << c.bpp << " value " << c.host);
        HostImage host(1, 1, c.bpp);
        // The same value goes into all three channels, and only red is checked on the way back.
        testing::SetterFor(c.bpp)(host.data(), 0, 0, c.host, c.host, c.host, host.stride);
        TDataContainerRGB container(1, 1);
        container.CopyAndConvertFromImage(host.data(), 0, 0, 0, 0, 1, 1, c.bpp, host.stride);
        const TRGB96Pixel p = container.GetPixel(0, 0);
        // Exact equality with the division done in double and narrowed to float, so 200 / 255.0
        // gives about 0.784314.
        EXPECT_EQ(p.Red, static_cast<float>(c.host / testing::ScaleFor(c.bpp)));
        EXPECT_NEAR(p.Red, c.read, 1e-6);
        EXPECT_EQ(p.Blue, p.Red);
        HostImage out(1, 1, c.bpp);
        container.CopyAndConvertToImage(out.data(), 0, 0, 0, 0, 1, 1, c.bpp, out.stride);
        std::uint16_t r, g, b;
        testing::GetterFor(c.bpp)(out.data(), 0, 0, r, g, b, out.stride);
        // 32768 reads as 1.0000305, and times 32767 that exceeds the scale, so it is clamped to
        // 32767. Every other case returns unchanged; for example, 16384 reads as 0.500015, which
        // times 32767 rounds back to 16384.
        EXPECT_EQ(r, c.host == 32768 ? 32767 : c.host);
    }
}

TEST(TDataContainerRGB, OutputClampsAndRoundsHalvesToEven) {
    struct Case {
        float value;
        int eight_bit, sixteen_bit;
    };
    // 0.5 * 255 = 127.5 and 0.5 * 32767 = 16383.5 both go to their even neighbours, 128 and 16384.
    // 0.25 * 255 = 63.75 rounds to 64, and 0.25 * 32767 = 8191.75 rounds to 8192. 1.2 and -0.3
    // clamp to the ends, and a NaN sample is expected to come out as 0.
    const Case cases[] = {{1.2f, 255, 32767},
                          {-0.3f, 0, 0},
                          {0.5f, 128, 16384},
                          {0.25f, 64, 8192},
                          {0.0f, 0, 0},
                          {1.0f, 255, 32767},
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value);
        TDataContainerRGB container(1, 1);
        container.SetPixel(0, 0, {c.value, c.value, c.value});
        for (const int bpp : {24, 48}) {
            HostImage out(1, 1, bpp);
            container.CopyAndConvertToImage(out.data(), 0, 0, 0, 0, 1, 1, bpp, out.stride);
            std::uint16_t r, g, b;
            testing::GetterFor(bpp)(out.data(), 0, 0, r, g, b, out.stride);
            EXPECT_EQ(r, bpp == 24 ? c.eight_bit : c.sixteen_bit);
        }
    }
    // Every tie between two integers goes to the even one, across the 16-bit range.
    for (int k = 0; k < 32767; ++k) {
        // k + 0.5 is exact in float for every k here. The largest, 32766.5, stays below the scale,
        // so clamping never interferes with the tie.
        const float tie = static_cast<float>(k) + 0.5f;
        ASSERT_EQ(detail::ToHostSample(tie, 32767.0f), std::nearbyint(tie)) << tie;
    }
}

// 16-bit rows padded by an odd number of bytes: each row starts `stride` bytes after the one
// before, on an odd address every other row, and the padding stays as the host left it.
TEST(TDataContainerRGB, SixteenBitRowsWithOddPaddingAreReadAndWrittenInPlace) {
    // Marks the padding bytes, so the final comparisons show they are left as they were.
    constexpr std::uint8_t kPad = 0xA5;
    // Two grey pixels per row and one byte of padding: stride 5. Little-endian words.
    std::vector<std::uint8_t> grey = {0x00, 0x80, 0x00, 0x40, kPad,   // 32768, 16384
                                      0x64, 0x00, 0xFF, 0x7F, kPad};  // 100, 32767
    TDataContainerRGB container(2, 2);
    // Stride 5 makes the second row start at offset 5, so its 16-bit words begin at an odd offset
    // from the buffer start.
    container.CopyAndConvertFromImage(grey.data(), 0, 0, 1, 1, 2, 2, 16, 5);
    const float expected[] = {static_cast<float>(32768 / 32767.0),
                              static_cast<float>(16384 / 32767.0),
                              static_cast<float>(100 / 32767.0), 1.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(container.GetPixel(k % 2, k / 2).Red, expected[k]) << k;
        EXPECT_EQ(container.GetPixel(k % 2, k / 2).Blue, expected[k]) << k;
    }
    container.SetPixel(0, 1, {0.25f, 0.0f, 0.0f});  // 8191.75 -> 8192 = 0x2000
    // Writing back: 32768 read above 1 and returns as 32767 (0xFF, 0x7F), and the changed pixel
    // returns as 0x2000. The other two samples and both pad bytes stay unchanged.
    container.CopyAndConvertToImage(grey.data(), 0, 0, 1, 1, 2, 2, 16, 5);
    EXPECT_EQ(grey, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x00, 0x40, kPad,  //
                                               0x00, 0x20, 0xFF, 0x7F, kPad}));

    // One RGB pixel per row and one byte of padding: stride 7.
    std::vector<std::uint8_t> rgb = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, kPad,
                                     0x00, 0x40, 0x00, 0x80, 0x00, 0x00, kPad};
    TDataContainerRGB colour(1, 2);
    // Stride 7 is three 16-bit samples plus one pad byte. The second row holds red 16384 and green
    // 32768 at offsets 7 to 10.
    colour.CopyAndConvertFromImage(rgb.data(), 0, 0, 0, 1, 1, 2, 48, 7);
    const TRGB96Pixel second = colour.GetPixel(0, 1);
    EXPECT_EQ(second.Red, static_cast<float>(16384 / 32767.0));
    EXPECT_EQ(second.Green, static_cast<float>(32768 / 32767.0));
    EXPECT_EQ(second.Blue, 0.0f);
    colour.SetPixel(0, 1, {0.5f, 1.0f, 0.0f});  // 16383.5 -> 16384 (ties to even)
    // Only row 1 is written, so the first row must stay byte for byte. Green 1.0 comes back as
    // 32767 (0xFF, 0x7F).
    colour.CopyAndConvertToImage(rgb.data(), 0, 1, 0, 1, 1, 2, 48, 7);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, kPad,  //
                                              0x00, 0x40, 0xFF, 0x7F, 0x00, 0x00, kPad}));
}

TEST(TDataContainerRGB, GreyIsReadIntoAllPlanesAndWrittenFromRed) {
    HostImage host(2, 1, 8);
    host.bytes[0] = 10;
    host.bytes[1] = 250;
    TDataContainerRGB container(2, 1);
    // With 8-bit grey, each byte is one sample, and it is copied into red, green and blue alike.
    container.CopyAndConvertFromImage(host.data(), 0, 0, 1, 0, 2, 1, 8, host.stride);
    for (int x = 0; x < 2; ++x) {
        const TRGB96Pixel p = container.GetPixel(x, 0);
        EXPECT_EQ(p.Red, p.Green);
        EXPECT_EQ(p.Red, p.Blue);
    }
    // Green and blue alone do not reach a grey image.
    container.SetPixel(0, 0, {10.0f / 255.0f, 1.0f, 1.0f});
    container.SetPixel(1, 0, {0.0f, 0.5f, 0.5f});
    // Only the red plane reaches the grey output. Pixel 0 keeps 10 (10 / 255 * 255), and pixel 1
    // becomes 0 even though its green and blue are at least 0.5.
    container.CopyAndConvertToImage(host.data(), 0, 0, 1, 0, 2, 1, 8, host.stride);
    EXPECT_EQ(host.bytes[0], 10);
    EXPECT_EQ(host.bytes[1], 0);
}

TEST(TDataContainerRGB, ReadingMovesTheRectangleToTheOriginWritingDoesNot) {
    HostImage host(30, 40, 24);
    host.Randomize(5);
    TDataContainerRGB container(30, 40);
    // Reads host samples (10, 20) to (19, 29) into container pixels (0, 0) to (9, 9).
    container.CopyAndConvertFromImage(host.data(), 10, 20, 19, 29, 30, 40, 24, host.stride);
    std::uint16_t r, g, b;
    GetRGB24Pixel(host.data(), 10, 20, r, g, b, host.stride);
    EXPECT_EQ(container.GetPixel(0, 0).Green, static_cast<float>(g / 255.0));
    GetRGB24Pixel(host.data(), 19, 29, r, g, b, host.stride);
    EXPECT_EQ(container.GetPixel(9, 9).Green, static_cast<float>(g / 255.0));
    // Pixels just outside the 10 by 10 block keep the zero the container starts with.
    EXPECT_EQ(container.GetPixel(10, 0).Green, 0.0f);
    EXPECT_EQ(container.GetPixel(0, 10).Green, 0.0f);

    // Writing the same rectangle reads samples (10, 20)..(19, 29) and leaves the rest.
    container.SetPixel(10, 20, {1.0f, 1.0f, 1.0f});
    container.SetPixel(19, 29, {0.0f, 0.0f, 0.0f});
    HostImage out(30, 40, 24);
    // Filling the output with 7 makes any sample the write leaves alone recognisable. (9, 20) lies
    // one step left of the rectangle and (10, 30) one step below it.
    std::fill(out.bytes.begin(), out.bytes.end(), 7);
    container.CopyAndConvertToImage(out.data(), 10, 20, 19, 29, 30, 40, 24, out.stride);
    GetRGB24Pixel(out.data(), 10, 20, r, g, b, out.stride);
    EXPECT_EQ(r, 255);
    GetRGB24Pixel(out.data(), 19, 29, r, g, b, out.stride);
    EXPECT_EQ(r, 0);
    GetRGB24Pixel(out.data(), 9, 20, r, g, b, out.stride);
    EXPECT_EQ(r, 7);
    GetRGB24Pixel(out.data(), 10, 30, r, g, b, out.stride);
    EXPECT_EQ(r, 7);
}

TEST(TDataContainerRGB, UnknownLayoutsAndRectanglesOutsideTheContainerAreSafe) {
    HostImage host(4, 4, 24);
    host.Randomize(9);
    TDataContainerRGB container(4, 4);
    // None of these is one of the layouts 8, 16, 24 or 48. Reading returns 0 and leaves the
    // container at zero, and writing leaves every host byte as it was.
    for (const int bpp : {0, 1, 32, 64}) {
        // Stride 12 is four 3-byte samples with no padding.
        EXPECT_EQ(container.CopyAndConvertFromImage(host.data(), 0, 0, 3, 3, 4, 4, bpp, 12), 0);
        EXPECT_EQ(container.GetPixel(3, 3).Red, 0.0f);
        const HostImage before = host;
        container.CopyAndConvertToImage(host.data(), 0, 0, 3, 3, 4, 4, bpp, 12);
        EXPECT_EQ(host.bytes, before.bytes);
    }
    // A rectangle larger than the container is limited to it; nothing outside is touched.
    TDataContainerRGB small(2, 2);
    // These three calls carry no expectations. They pass as long as a 4 by 4 rectangle on a 2 by 2
    // container, and in the last call a corner at -1, -1, are handled without touching memory
    // outside either buffer.
    small.CopyAndConvertFromImage(host.data(), 0, 0, 3, 3, 4, 4, 24, host.stride);
    small.CopyAndConvertToImage(host.data(), 0, 0, 3, 3, 4, 4, 24, host.stride);
    small.CopyAndConvertFromImage(host.data(), -1, -1, 3, 3, 4, 4, 24, host.stride);
}

TEST(TDataContainerRGB, RefusedAllocationIsReportedAndLeavesAnInertContainer) {
    platform::TakeShownErrorMessages();
    // 1 << 30 in each direction is refused. The container then reports itself invalid with width 0
    // and shows exactly one error message.
    TDataContainerRGB huge(1 << 30, 1 << 30);
    EXPECT_FALSE(huge.IsValid());
    EXPECT_EQ(huge.Width(), 0);
    EXPECT_EQ(platform::TakeShownErrorMessages(),
              std::vector<std::string>{"ERROR: Failed to create data container. RGB[1000]"});
    HostImage host(2, 2, 24);
    // Both conversions on the refused container return 0.
    EXPECT_EQ(huge.CopyAndConvertFromImage(host.data(), 0, 0, 1, 1, 2, 2, 24, host.stride), 0);
    EXPECT_EQ(huge.CopyAndConvertToImage(host.data(), 0, 0, 1, 1, 2, 2, 24, host.stride), 0);
}

}  // namespace
}  // namespace corvex::image
