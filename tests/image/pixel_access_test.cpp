#include "image/pixel_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvex::image {
namespace {

TEST(PixelAccess, EightBitLayoutsAddressBytes) {
    // 3 pixels of RGB per row plus one byte of padding: stride 10.
    std::vector<std::uint8_t> rgb(20, 0);
    SetRGB24Pixel(rgb.data(), 2, 1, 11, 22, 33, 10);
    EXPECT_EQ(rgb[10 + 6], 11);
    EXPECT_EQ(rgb[10 + 7], 22);
    EXPECT_EQ(rgb[10 + 8], 33);
    std::uint16_t r, g, b;
    GetRGB24Pixel(rgb.data(), 2, 1, r, g, b, 10);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{11, 22, 33}));

    std::vector<std::uint8_t> grey(10, 0);
    SetGray8Pixel(grey.data(), 3, 1, 77, 1, 2, 5);  // green and blue are ignored
    EXPECT_EQ(grey[8], 77);
    EXPECT_EQ(grey[9], 0);
    GetGray8Pixel(grey.data(), 3, 1, r, g, b, 5);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{77, 77, 77}));
}

TEST(PixelAccess, SixteenBitRowsStartStrideBytesApartAtAnyAlignment) {
    // Two grey pixels per row plus one byte of padding: stride 5, so row 1 starts on an odd
    // byte and its words are unaligned. Words are little-endian.
    std::vector<std::uint8_t> grey(16, 0xEE);
    SetGray16Pixel(grey.data(), 1, 2, 32768, 5, 5, 5);  // green and blue are ignored
    EXPECT_EQ(grey[2 * 5 + 2], 0x00);
    EXPECT_EQ(grey[2 * 5 + 3], 0x80);
    EXPECT_EQ(grey[2 * 5 + 4], 0xEE);  // the padding byte after it
    std::uint16_t r, g, b;
    GetGray16Pixel(grey.data(), 1, 2, r, g, b, 5);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{32768, 32768, 32768}));
    grey[5] = 0x34;
    grey[6] = 0x12;
    GetGray16Pixel(grey.data(), 0, 1, r, g, b, 5);
    EXPECT_EQ(r, 0x1234);

    // One RGB pixel per row plus one byte: stride 7.
    std::vector<std::uint8_t> rgb(16, 0);
    SetRGB48Pixel(rgb.data(), 0, 1, 1000, 2000, 0x7F01, 7);
    EXPECT_EQ((std::vector<int>{rgb[7], rgb[8], rgb[9], rgb[10], rgb[11], rgb[12], rgb[13]}),
              (std::vector<int>{1000 & 0xFF, 1000 >> 8, 2000 & 0xFF, 2000 >> 8, 0x01, 0x7F, 0}));
    GetRGB48Pixel(rgb.data(), 0, 1, r, g, b, 7);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1000, 2000, 0x7F01}));
}

}  // namespace
}  // namespace corvex::image
