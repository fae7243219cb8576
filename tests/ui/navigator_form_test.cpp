/*
 * Checks how thumbnails for the navigator are sized, and how the navigator draws and moves the
 * image section it shares with the preview. MakeThumbnail is tested directly on blank bitmaps. The
 * fixture instead opens a dialog, fills an image, shows the preview, clicks its navigator button
 * and pumps pending messages, so each fixture test starts with the navigator showing a thumbnail
 * of the preview's image. A drag in the navigator changes its FImageSection at once. The preview
 * takes that section, and the dialog counts a section change, only after posted messages are
 * pumped.
 */
#include "ui/navigator_form.h"

#include <gtest/gtest.h>

#include "ui/bitmap_draw.h"
#include "ui/message_numbers.h"
#include "ui/preview_form.h"
#include "ui/test_driver.h"
#include "ui/thumbnail.h"

namespace corvex::ui {
namespace {

TEST(ThumbnailTest, SizesKeepTheAspectRatioWithin240Pixels) {
    const struct {
        int width, height;
        int thumb_width, thumb_height;
    } cases[] = {
        {6000, 4000, 180, 120},
        {6000, 1000, 240, 40},  // 720 would be too wide: 120 * 240 / 720 rows
        {100, 100, 120, 120},   // small images are enlarged
        {500, 200, 240, 96},    // exactly 300 wide before the limit
        {250, 100, 240, 96},    // 300 -> 240
        {2, 1, 240, 120},       // exactly 240 wide
        {1, 1, 120, 120},
        {1, 1000, 1, 120},  // round(0.12) would be 0 columns: kept at 1
        {1000, 1, 240, 1},  // 120000 wide: factor gives round(0.24) rows, kept at 1
    };
    for (const auto& c : cases) {
        // Every source is blank, so only the dimensions matter. For 500 by 200, scaling to 120
        // rows gives 300 columns, which is beyond 240, so the width becomes 240 and the height 200
        // * 240 / 500 = 96.
        const image::Bitmap24 thumb =
            MakeThumbnail(image::Bitmap24(c.width, c.height), 200, 120, kWhite);
        EXPECT_EQ(thumb.Width(), c.thumb_width) << c.width << "x" << c.height;
        EXPECT_EQ(thumb.Height(), c.thumb_height) << c.width << "x" << c.height;
    }
}

TEST(ThumbnailTest, HalvesRoundToEven) {
    // 5 / 2 * 1 = 2.5 -> 2; 7 / 2 * 1 = 3.5 -> 4.
    EXPECT_EQ(MakeThumbnail(image::Bitmap24(5, 2), 200, 1, kWhite).Width(), 2);
    EXPECT_EQ(MakeThumbnail(image::Bitmap24(7, 2), 200, 1, kWhite).Width(), 4);
}

// A dialog with its preview window and the preview's navigator, shown over an image.
class NavigatorTest : public ::testing::Test {
  protected:
    void Open(int width, int height) {
        // The counter is hooked up before anything is shown. The fill colour differs from kRed,
        // which lets the frame test tell frame pixels from image pixels.
        dialog.OnMessage(kMsgSectionChanged, [this](const Message&) { ++section_changes; });
        dialog.Show();
        preview.OriginalBitmap = image::Bitmap24(width, height);
        FillRect(preview.OriginalBitmap, {0, 0, width, height}, 0x3060A0);
        preview.Show();
        preview.UpdatePreview();
        driver.Click("btnNavigator");
        driver.PumpPending();
    }
    TfrmNavigator& navigator() { return *preview.FNavigator; }

    Form dialog{nullptr, "frmDialog"};
    TfrmPreview preview{&dialog};
    testing::Driver driver;
    int section_changes = 0;
};

TEST_F(NavigatorTest, FrameOfTheInitialSectionOnA6000By4000Image) {
    Open(6000, 4000);
    const image::Bitmap24& shown = navigator().imgNavigator.Picture();
    // 6000 by 4000 scaled to 120 rows gives 6000 * 120 / 4000 = 180 columns. The client area is 4
    // pixels wider than the image, which sits 2 pixels in from the left.
    ASSERT_EQ(shown.Width(), 180);
    ASSERT_EQ(shown.Height(), 120);
    EXPECT_EQ(navigator().imgNavigator.Width(), 180);
    EXPECT_EQ(navigator().ClientWidth(), 184);
    EXPECT_EQ(navigator().imgNavigator.Left(), 2);
    // round(500 / 33.333) = 15, plus 1: the frame covers (0, 0) to (16, 16) exclusive.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(PixelAt(shown, i, 0), kRed) << i;
        EXPECT_EQ(PixelAt(shown, 15, i), kRed) << i;
        EXPECT_EQ(PixelAt(shown, 0, i), kRed) << i;
        EXPECT_EQ(PixelAt(shown, i, 15), kRed) << i;
    }
    EXPECT_NE(PixelAt(shown, 16, 0), kRed);
    EXPECT_NE(PixelAt(shown, 0, 16), kRed);
    EXPECT_NE(PixelAt(shown, 8, 8), kRed);
}

TEST_F(NavigatorTest, DraggingTheFrameMovesTheSectionAndThePreviewFollows) {
    Open(6000, 4000);
    const struct {
        int x0, x1;
        int left;  // 33.333 image pixels per thumbnail pixel, both positions truncated
    } cases[] = {{20, 30, 334}, {21, 31, 333}, {0, 10, 333}};
    // At 6000 / 180 image pixels per thumbnail pixel, 20 and 30 truncate to 666 and 1000, a step
    // of 334, while 21 and 31 give 700 and 1033, a step of 333.
    for (const auto& c : cases) {
        navigator().FImageSection = {0, 0, 500, 500};
        driver.MouseDown("imgNavigator", c.x0, 5);
        driver.MouseMove("imgNavigator", c.x1, 5);
        EXPECT_EQ(navigator().FImageSection, (Rect{c.left, 0, c.left + 500, 500})) << c.x0;
        driver.PumpPending();  // 0x805D: the preview takes the section
        EXPECT_EQ(preview.FImageSection, navigator().FImageSection);
        driver.MouseUp("imgNavigator", c.x1, 5);
    }
    driver.PumpPending();
    // Each release leads to one announcement once messages are pumped, so three releases give
    // three changes.
    EXPECT_EQ(section_changes, 3);
}

TEST_F(NavigatorTest, ClampingTable) {
    Open(6000, 4000);
    const struct {
        int dx, dy;  // thumbnail pixels; the frame follows the mouse
        Rect section;
    } cases[] = {
        {-50, -50, {0, 0, 500, 500}},
        {300, 0, {5499, 0, 5999, 500}},
        {0, 300, {0, 3499, 500, 3999}},
        {3, 3, {100, 100, 600, 600}},
    };
    for (const auto& c : cases) {
        navigator().FImageSection = {0, 0, 500, 500};
        // Every case starts from the top-left section and drags from (60, 60). 300 thumbnail
        // pixels are 10000 image pixels, so the section stops with Right at 5999, the last column,
        // and Left 500 before it. 3 pixels are exactly 100.
        driver.Drag("imgNavigator", 60, 60, 60 + c.dx, 60 + c.dy);
        EXPECT_EQ(navigator().FImageSection, c.section) << c.dx << "," << c.dy;
    }
}

TEST_F(NavigatorTest, SmallImagesCannotBeDraggedAndAClickOnlyAnnounces) {
    // The section cannot move in a 300 by 200 image, yet both the click and the drag end in a
    // release that announces it, which gives two changes.
    Open(300, 200);
    const Rect before = navigator().FImageSection;
    driver.MouseDown("imgNavigator", 10, 10);
    driver.MouseUp("imgNavigator", 10, 10);
    driver.Drag("imgNavigator", 10, 10, 60, 60);
    driver.PumpPending();
    EXPECT_EQ(navigator().FImageSection, before);
    EXPECT_EQ(section_changes, 2);
}

TEST_F(NavigatorTest, MovingWithoutTheButtonHeldDoesNothing) {
    Open(6000, 4000);
    navigator().FImageSection = {0, 0, 500, 500};
    driver.MouseDown("imgNavigator", 10, 10);
    // With the left button reported up, the move does not drag, even after a MouseDown.
    driver.MouseMove("imgNavigator", 40, 40, /*left_held=*/false);
    EXPECT_EQ(navigator().FImageSection, (Rect{0, 0, 500, 500}));
}

TEST_F(NavigatorTest, EachShowingMakesAFreshThumbnail) {
    Open(6000, 1000);
    EXPECT_EQ(navigator().FNaviBMP.Width(), 240);
    // Deactivating hides the navigator. Clicking the button again rebuilds FNaviBMP from the new
    // 100 by 100 original, enlarged to 120 wide, and again puts the window's bottom edge at
    // DesiredTop.
    driver.Deactivate("frmNavigator");
    preview.OriginalBitmap = image::Bitmap24(100, 100);
    driver.Click("btnNavigator");
    EXPECT_EQ(navigator().FNaviBMP.Width(), 120);
    EXPECT_EQ(navigator().Top() + navigator().Height(), navigator().DesiredTop);
}

}  // namespace
}  // namespace corvex::ui
