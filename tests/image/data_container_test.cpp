/*
 * Covers TDataContainer's float planes: a real plane and, when requested, a second plane, both
 * starting at zero. It also checks the direction of the two fast copies and that a refused
 * allocation is reported with one message per plane.
 */
#include "image/data_container.h"

#include <gtest/gtest.h>

#include "platform/messages.h"

namespace corvex::image {
namespace {

TEST(TDataContainer, StartsZeroWithBothPlanes) {
    TDataContainer c(5, 3, true);
    ASSERT_TRUE(c.IsValid());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(c.GetComplexPixel(x, y).Real, 0.0f);
            EXPECT_EQ(c.GetComplexPixel(x, y).Imag, 0.0f);
        }
    }
    // Rows are laid out back to back with no padding: row 2 of a 5-wide container starts 2 * 5 =
    // 10 floats in.
    EXPECT_EQ(c.GetScanLine(2), c.ImageDataPtr() + 10);
}

TEST(TDataContainer, RealOnlyContainerHasNoSecondPlane) {
    TDataContainer c(4, 4, false);
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.ComplexDataPtr(), nullptr);
}

TEST(TDataContainer, CopyDirectionFollowsTheParameterName) {
    TDataContainer a(3, 2, false), b(3, 2, false);
    a.SetPixel(1, 1, 7.0f);
    b.SetPixel(2, 0, 9.0f);
    a.FastCopyTo(b);  // fills a from b
    EXPECT_EQ(a.GetPixel(2, 0), 9.0f);
    EXPECT_EQ(a.GetPixel(1, 1), 0.0f);
    b.SetPixel(0, 0, 4.0f);
    a.FastCopyFrom(b);  // fills b from a
    EXPECT_EQ(b.GetPixel(0, 0), 0.0f);
    EXPECT_EQ(b.GetPixel(2, 0), 9.0f);
}

TEST(TDataContainer, RefusedAllocationIsReportedAndTestable) {
    platform::TakeShownErrorMessages();
    // 2'000'000'000 squared cannot be allocated, so each of the two planes fails and shows its own
    // message.
    TDataContainer huge(2'000'000'000, 2'000'000'000, true);
    EXPECT_FALSE(huge.IsValid());
    const auto shown = platform::TakeShownErrorMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "ERROR: Failed to allocate image memory. [0998]");
    EXPECT_EQ(shown[1], "ERROR: Failed to allocate FFT data memory. [0999]");
    huge.ZeroComplexData();  // must not write through a null plane
}

}  // namespace
}  // namespace corvex::image
