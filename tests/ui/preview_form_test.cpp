/*
 * Checks the preview window in a dialog. It is placed beside the dialog. It shows a 500-pixel
 * section of the original image, one pixel per pixel, or a small image stretched by one pixel.
 * Dragging moves the section within the image, and a release reports image coordinates and
 * announces the section. The Before button shows the unprocessed picture, the icons follow the
 * DPI, and the navigator opens in place. Every source pixel is coded with its own coordinates, so
 * a check can tell from a shown colour which source pixel was drawn. The dialog counts
 * section-change messages, which arrive only when posted messages are pumped.
 */
#include "ui/preview_form.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui_headless.h"
#include "ui/bitmap_draw.h"
#include "ui/message_numbers.h"
#include "ui/test_driver.h"

namespace corvex::ui {
namespace {

// Every pixel tells where it came from: red = x mod 256, green = y mod 256, blue the high
// bits of both, never all black.
std::uint32_t Coded(int x, int y) {
    // For (300, 10): red is 300 & 255 = 44, green is 10, and blue is 0x80 | 1 = 0x81. The 0x80 bit
    // keeps every pixel off black, and three high bits per axis keep the codes distinct up to 2048
    // pixels on a side.
    return (std::uint32_t(x & 255) << 16) | (std::uint32_t(y & 255) << 8) |
           std::uint32_t(0x80 | ((x >> 8) & 7) | (((y >> 8) & 7) << 3));
}

image::Bitmap24 CodedImage(int width, int height) {
    image::Bitmap24 bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = Coded(x, y);
            // The packed 0xRRGGBB value is unpacked into red, green and blue.
            bitmap.SetPixel(x, y, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
        }
    }
    return bitmap;
}

// A dialog with its preview window, as every plug-in sets them up.
class PreviewTest : public ::testing::Test {
  protected:
    void Open(int width, int height, int dialog_left = 100) {
        dialog.SetBounds(dialog_left, 100, 270, 520);
        // Placement is posted rather than called, so it runs only in PumpPending, after both
        // windows are shown and the preview has its size and image.
        dialog.OnMessage(kMsgPlacePreview,
                         [this](const Message&) { PlacePreviewWindow(dialog, preview); });
        dialog.OnMessage(kMsgSectionChanged, [this](const Message&) { ++section_changes; });
        dialog.Show();
        preview.PS_Width = width;
        preview.PS_Height = height;
        preview.OriginalBitmap = CodedImage(width, height);
        preview.Show();
        dialog.Post(kMsgPlacePreview);
        driver.PumpPending();
    }
    // Drags the image in the preview from (x0, y0) to (x1, y1) in one move.
    void DragImage(int x0, int y0, int x1, int y1) {
        driver.Drag("imgPreview", x0, y0, x1, y1);
        driver.PumpPending();
    }

    Form dialog{nullptr, "frmDialog"};
    TfrmPreview preview{&dialog};
    testing::Driver driver;
    int section_changes = 0;
};

TEST_F(PreviewTest, PlacedAtTheDialogsRightEdge) {
    Open(800, 600);
    // The preview's left edge meets the dialog's right edge at 100 + 270. The client area is 500
    // wide, the width of the section shown.
    EXPECT_EQ(preview.Left(), dialog.Left() + dialog.Width());
    EXPECT_EQ(preview.Top(), dialog.Top());
    EXPECT_EQ(preview.ClientWidth(), 500);
    EXPECT_EQ(preview.ClientHeight(), 529);
    EXPECT_EQ(preview.Caption(), "Preview");
}

TEST_F(PreviewTest, PlacedLeftOfTheDialogWhenTheRightSideIsOffTheWorkArea) {
    platform::headless::SetScreen(1280, 1024, 96);
    platform::headless::SetWorkArea({0, 0, 1280, 984});
    // A dialog at 900 that is 270 wide ends at 1170, leaving no room for the preview before the
    // 1280 edge of the work area. The screen is changed back only after Open has placed the
    // preview.
    Open(800, 600, 900);
    platform::headless::SetScreen(1920, 1080, 96);
    EXPECT_EQ(preview.Left(), dialog.Left() - preview.Width());
    EXPECT_EQ(preview.Top(), dialog.Top());
}

TEST_F(PreviewTest, SmallImageIsStretchedByOnePixelAndCannotBeDragged) {
    Open(300, 200);
    // The section ends one pixel short of the image's size in each axis, yet it fills all 300 by
    // 200 target pixels.
    EXPECT_EQ(preview.FImageSection, (Rect{0, 0, 299, 199}));
    // 299 by 199 source pixels on 300 by 200 target pixels, the rest black.
    for (const auto& bmp : {&preview.FBeforeBMP, &preview.FAfterBMP}) {
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{0, 0}, {150, 100}, {299, 199}}) {
            // Sampling at pixel centres: x = 299 gives 599 * 299 / 600 = 298.5, truncated to 298,
            // and x = 150 gives 149. y = 199 gives 198 and y = 100 gives 99.
            const int sx = (2 * x + 1) * 299 / 600;
            const int sy = (2 * y + 1) * 199 / 400;
            EXPECT_EQ(PixelAt(*bmp, x, y), Coded(sx, sy)) << x << "," << y;
        }
        // Both bitmaps are 500 by 500, so everything past the stretched area stays black.
        EXPECT_EQ(PixelAt(*bmp, 300, 0), kBlack);
        EXPECT_EQ(PixelAt(*bmp, 0, 200), kBlack);
        EXPECT_EQ(PixelAt(*bmp, 499, 499), kBlack);
    }
    DragImage(200, 150, 10, 10);
    EXPECT_EQ(preview.FImageSection, (Rect{0, 0, 299, 199}));
}

TEST_F(PreviewTest, DragClampingTable) {
    const struct {
        int width, height;
        int dx, dy;  // mouse movement (the image follows it, so the section goes the other way)
        Rect section;
    } cases[] = {
        {800, 300, -120, 0, {120, 0, 620, 299}},    // horizontal drag only
        {800, 300, -120, -80, {120, 0, 620, 299}},  // Top stays 0, Bottom 299
        {800, 300, -450, 0, {299, 0, 799, 299}},    // pinned at the right edge
        {2000, 1000, -1800, 0, {1499, 0, 1999, 500}},
        {2000, 1000, 300, 300, {0, 0, 500, 500}},  // pinned at the top-left
        {2000, 1000, -100, -700, {100, 499, 600, 999}},
        {300, 800, -50, -400, {0, 299, 299, 799}},  // narrow and tall: only vertical
    };
    for (const auto& c : cases) {
        Open(c.width, c.height);
        // A 500-pixel span is kept where it fits. For 800 wide, Left stops at 800 - 1 - 500 = 299,
        // which pins the -450 drag. An axis shorter than 500 keeps 0 to size - 1 and does not
        // move.
        DragImage(250, 250, 250 + c.dx, 250 + c.dy);
        EXPECT_EQ(preview.FImageSection, c.section)
            << c.width << "x" << c.height << " by " << c.dx << "," << c.dy;
        // The navigator gets the same section, so its frame stays in step with the preview.
        EXPECT_EQ(preview.FNavigator->FImageSection, preview.FImageSection);
        // What the preview shows is the section, one pixel per pixel.
        const Rect& s = preview.FImageSection;
        EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 10, 20), Coded(s.Left + 10, s.Top + 20));
        // Hidden so that the next case's Open shows the preview again with a new image.
        preview.Hide();
    }
}

TEST_F(PreviewTest, ReleaseGivesImageCoordinatesAndAnnouncesTheSection) {
    Open(2000, 1000);
    preview.FImageSection = {300, 400, 800, 900};
    driver.MouseDown("imgPreview", 10, 20);
    driver.MouseUp("imgPreview", 10, 20);
    // Mouse (10, 20) over a section starting at (300, 400) gives 310 and 420. The announcement is
    // posted, so the count changes only after pumping.
    EXPECT_EQ(preview.ImageCoordX, 310);
    EXPECT_EQ(preview.ImageCoordY, 420);
    EXPECT_EQ(section_changes, 0);
    driver.PumpPending();
    EXPECT_EQ(section_changes, 1);
}

TEST_F(PreviewTest, BeforeButtonShowsTheUnprocessedSectionWhileHeld) {
    Open(800, 600);
    // A processed result arrives.
    preview.FAfterBMP = image::Bitmap24(500, 500);
    FillRect(preview.FAfterBMP, {0, 0, 500, 500}, 0x00FF00);
    preview.UpdateProcessedImage();
    EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 499, 499), 0x00FF00u);

    driver.MouseDown("btnBefore", 5, 5);
    // Holding the button shows the unprocessed section taken from the coded original, whose origin
    // is (0, 0) here.
    EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 10, 10), Coded(10, 10));
    // Drawn into 499 by 499: the last row and column keep what was there.
    EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 499, 499), 0x00FF00u);
    driver.MouseUp("btnBefore", 5, 5);
    EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 10, 10), 0x00FF00u);

    // A new section replaces the result by the unprocessed picture.
    preview.UpdatePreview();
    EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 10, 10), Coded(10, 10));
}

TEST_F(PreviewTest, IconSizeFollowsTheMonitorDpi) {
    Open(800, 600);
    const struct {
        int dpi;
        int size;
    } cases[] = {{96, 16}, {120, 24}, {144, 24}, {167, 24}, {168, 32}, {192, 32}, {72, 16}};
    for (const auto& c : cases) {
        platform::headless::SetFormDpi(*preview.Peer(), c.dpi);
        // The cases put the size steps between 96 and 120 and between 167 and 168. 72 still gives
        // the smallest size.
        EXPECT_EQ(preview.IconSize(), c.size) << c.dpi;
        EXPECT_EQ(preview.btnBefore.Glyph().Width(), c.size);
        EXPECT_EQ(preview.btnNavigator.Glyph().Height(), c.size);
    }
}

TEST_F(PreviewTest, NavigatorButtonOpensItAboveTheImagesBottomLeftCorner) {
    Open(6000, 4000);
    EXPECT_TRUE(driver.Click("btnNavigator"));
    TfrmNavigator& navigator = *preview.FNavigator;
    ASSERT_TRUE(navigator.Visible());
    const platform::FrameExtents frame = platform::FormFrame(preview.Style());
    EXPECT_EQ(navigator.DesiredLeft, preview.Left() + frame.left);
    // The navigator's left edge lines up with the preview's client area. Its bottom edge lines up
    // with the bottom of the 500-pixel image area below the frame's top.
    EXPECT_EQ(navigator.DesiredTop, preview.Top() + frame.top + 500);
    EXPECT_EQ(navigator.Left(), navigator.DesiredLeft);
    EXPECT_EQ(navigator.Top() + navigator.Height(), navigator.DesiredTop);
    // Clicking elsewhere hides it.
    driver.Deactivate("frmNavigator");
    EXPECT_FALSE(navigator.Visible());
}

TEST(PreviewWithoutImageTest, EmptyDisplayCopyDrawsNothingAndNeverCrashes) {
    Form dialog(nullptr, "frmDialog");
    TfrmPreview preview(&dialog);
    testing::Driver driver;
    dialog.Show();
    preview.Show();
    preview.UpdatePreview();
    // No image or image size is set, so every action here runs on an empty display copy, and the
    // picture stays black.
    driver.Drag("imgPreview", 10, 10, 200, 200, 3);
    driver.Click("btnNavigator");
    driver.Drag("imgNavigator", 1, 1, 5, 5, 2);
    driver.PumpPending();
    EXPECT_EQ(PixelAt(preview.imgPreview.Picture(), 0, 0), kBlack);
}

}  // namespace
}  // namespace corvex::ui
