/*
 * Tests the conversion of float RGB channels to 24-bit preview bytes. PreviewByte maps one channel
 * to one byte, and MakePreviewBitmap fills a whole bitmap, checked against the literal conversion.
 */
#include "plugins/tessel/preview_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/tessel/literal_multiscale.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::tessel {
namespace {

TEST(PreviewByte, ClampsScalesAndRoundsHalvesToEven) {
    struct Case {
        float channel;
        int byte;
    };
    // The cases pin clamping to [0, 1], scaling by 255 and rounding halves to even. For example,
    // 1.5 / 255 scales back to 1.5 and goes to 2, not down to 1. NaN gives 0 and infinity gives
    // 255.
    const Case cases[] = {
        {0.0f, 0},
        {-0.25f, 0},
        {1.0f, 255},
        {32768.0f / 32767.0f, 255},
        {0.5f, 128},         // 127.5 rounds to the even 128
        {0.5f / 255.0f, 0},  // 0.5 (to float) rounds to 0
        {1.5f / 255.0f, 2},  // 1.5 rounds to 2
        {100.0f / 255.0f, 100},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(PreviewByte(c.channel), c.byte);
    }
}

TEST(MakePreviewBitmap, EqualsLiteralConversionAndReusesTheBitmap) {
    image::TDataContainerRGB container(37, 11);
    testing::Randomize(container, 4);
    const image::Bitmap24 expected = literal::MakePreviewBitmap(container);
    image::Bitmap24 bitmap(37, 11);
    const std::uint8_t* bytes = bitmap.Data();
    // The bitmap already has the container's size, so the call is expected to write into its
    // existing storage: the data pointer must not change.
    MakePreviewBitmap(container, bitmap);
    EXPECT_EQ(bitmap.Data(), bytes);
    ASSERT_EQ(bitmap.Width(), 37);
    for (std::int32_t y = 0; y < 11; ++y) {
        // There are three bytes per pixel, so a 37-pixel row is 111 bytes.
        for (std::int32_t x = 0; x < 3 * 37; ++x) {
            ASSERT_EQ(bitmap.ScanLine(y)[x], expected.ScanLine(y)[x]) << x << "," << y;
        }
    }
    // Blue, green, red from the start of each row.
    container.SetPixel(0, 0, {1.0f, 0.5f, 0.0f});
    // The pixel has red 1, green 0.5 and blue 0, so byte 0 is blue (0), byte 1 is green (128) and
    // byte 2 is red (255).
    MakePreviewBitmap(container, bitmap);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 128);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 255);
    // The one-argument overload returns a new bitmap sized from the container.
    EXPECT_EQ(MakePreviewBitmap(image::TDataContainerRGB(3, 2)).Height(), 2);
}

}  // namespace
}  // namespace corvex::tessel
