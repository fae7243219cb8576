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

TEST(PixelAccess, SixteenBitLayoutsAddressWordsWithHalfTheStride) {
    // An odd byte stride of 13 addresses rows 6 words apart.
    std::vector<std::uint16_t> grey(20, 0);
    SetGray16Pixel(grey.data(), 1, 2, 32768, 5, 5, 13);
    EXPECT_EQ(grey[2 * 6 + 1], 32768);
    std::uint16_t r, g, b;
    GetGray16Pixel(grey.data(), 1, 2, r, g, b, 13);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{32768, 32768, 32768}));

    std::vector<std::uint16_t> rgb(20, 0);
    SetRGB48Pixel(rgb.data(), 1, 1, 1000, 2000, 3000, 14);  // 7 words per row
    EXPECT_EQ(rgb[7 + 3], 1000);
    EXPECT_EQ(rgb[7 + 4], 2000);
    EXPECT_EQ(rgb[7 + 5], 3000);
    GetRGB48Pixel(rgb.data(), 1, 1, r, g, b, 14);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1000, 2000, 3000}));
}

}  // namespace
}  // namespace corvex::image
