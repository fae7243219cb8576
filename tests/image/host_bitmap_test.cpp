/*
 * Checks how CreateBitmapFromImage turns a host buffer of a given bit depth and stride into a
 * Bitmap24 whose rows hold blue, green and red bytes. The Bgr helper reads three bytes of one scan
 * line. Each test compares those bytes with values worked out by hand or, for the large image,
 * with the rule written out again. That rule is that 8-bit samples are copied, and grey ones go
 * into all three channels. 16-bit samples are shifted right by 7 and capped at 255. Odd strides
 * and padding bytes show that rows are found by stride rather than by width, and an unknown depth
 * gives a black bitmap of the asked size.
 */
#include "image/host_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace corvex::image {
namespace {

// Returns the pixel's three bytes in memory order, which the expectations read as blue, green,
// red.
std::array<int, 3> Bgr(const Bitmap24& bmp, int x, int y) {
    const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(CreateBitmapFromImage, EightBitLayoutsAreCopiedInBlueGreenRedOrder) {
    // Two rows of two RGB pixels, stride 7 (one byte of padding).
    const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 99, 7, 8, 9, 10, 11, 12, 99};
    // Row 1 begins at byte 7, so pixel (1, 1) is the source bytes 10, 11, 12, which come out
    // reversed.
    const Bitmap24 bmp = CreateBitmapFromImage(rgb.data(), 2, 2, 24, 7);
    ASSERT_EQ(bmp.Width(), 2);
    ASSERT_EQ(bmp.Height(), 2);
    EXPECT_EQ(Bgr(bmp, 0, 0), (std::array<int, 3>{3, 2, 1}));
    EXPECT_EQ(Bgr(bmp, 1, 1), (std::array<int, 3>{12, 11, 10}));

    const std::vector<std::uint8_t> grey = {5, 250, 0, 17, 18, 0};
    // Stride 3 skips one padding byte per row, so pixel (0, 1) is byte 3, which holds 17.
    const Bitmap24 g = CreateBitmapFromImage(grey.data(), 2, 2, 8, 3);
    EXPECT_EQ(Bgr(g, 1, 0), (std::array<int, 3>{250, 250, 250}));
    EXPECT_EQ(Bgr(g, 0, 1), (std::array<int, 3>{17, 17, 17}));
}

TEST(CreateBitmapFromImage, SixteenBitSamplesShowTheirTopBits) {
    struct Case {
        std::uint16_t host;
        int shown;
    };
    // Each expected value is the sample shifted right by 7 and capped at 255: 32768 >> 7 is 256,
    // which is capped to 255; 127 >> 7 is 0; 16384 >> 7 is 128.
    const Case cases[] = {{32768, 255}, {32767, 255}, {128, 1}, {127, 0}, {16384, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // An odd stride puts the second row on an odd address.
        std::vector<std::uint8_t> grey(9, 0);
        // Row 1 of stride 5 starts at byte 5, where the sample is copied in host byte order.
        std::memcpy(grey.data() + 5, &c.host, 2);
        EXPECT_EQ(Bgr(CreateBitmapFromImage(grey.data(), 1, 2, 16, 5), 0, 1),
                  (std::array<int, 3>{c.shown, c.shown, c.shown}));

        const std::uint16_t rgb[3] = {c.host, 0, 256};
        // The RGB samples come out reversed: blue is 256 >> 7 = 2, green 0, red the case's value.
        EXPECT_EQ(Bgr(CreateBitmapFromImage(rgb, 1, 1, 48, 6), 0, 0),
                  (std::array<int, 3>{2, 0, c.shown}));
    }
}

TEST(CreateBitmapFromImage, EveryPixelOfALargerImageFollowsTheRule) {
    // Large enough to be split into row bands; odd stride.
    constexpr int kW = 301, kH = 200, kStride = kW * 6 + 1;
    std::vector<std::uint8_t> data(std::size_t(kStride) * kH);
    std::mt19937 rng(3);
    // Random bytes give 16-bit samples up to 65535, whose shifted value of up to 511 exercises the
    // cap at 255.
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const Bitmap24 bmp = CreateBitmapFromImage(data.data(), kW, kH, 48, kStride);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::array<int, 3> expected;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t* p = data.data() + std::size_t(y) * kStride + 6 * x + 2 * c;
                // Combines the two bytes low first, then shifts and caps, and stores at 2 - c so
                // that red lands last.
                expected[2 - c] = std::min((p[0] | (p[1] << 8)) >> 7, 255);
            }
            ASSERT_EQ(Bgr(bmp, x, y), expected) << x << "," << y;
        }
    }
}

TEST(CreateBitmapFromImage, UnknownLayoutGivesABlackBitmapOfTheRightSize) {
    const std::vector<std::uint8_t> data(64, 200);
    // 32 bits is not one of the four handled depths.
    const Bitmap24 bmp = CreateBitmapFromImage(data.data(), 3, 2, 32, 12);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(Bgr(bmp, 2, 1), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace corvex::image
