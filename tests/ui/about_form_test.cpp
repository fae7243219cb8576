/*
 * Checks the About form headless: the captions it shows while its modal loop runs, its default OK
 * button, its horizontal centring on a 1920 by 1080 screen and its picture, and that closing by OK
 * or by the window's close button gives the matching modal result.
 */
#include "ui/about_form.h"

#include <gtest/gtest.h>

#include "platform/ui_headless.h"
#include "ui/bitmap_draw.h"
#include "ui/test_driver.h"

namespace corvex::ui {
namespace {

TEST(AboutFormTest, ShowsProductVersionAndProcessorAndClosesWithOk) {
    platform::headless::SetScreen(1920, 1080, 96);
    TfrmAbout about;
    testing::Driver driver;
    // Before the form is shown the label reads 32-bit, while inside the modal loop the test
    // expects 64-bit, so the caption changes once showing starts.
    EXPECT_EQ(about.lblProcessor.Caption(), "32-bit");
    const int result = driver.RunModal(about, [&] {
        EXPECT_EQ(about.Caption(), "About Corvex");
        EXPECT_EQ(driver.Caption("grpCorvex"), "About Corvex");
        EXPECT_EQ(driver.Caption("Label1"), "Corvex Plug-Ins");
        EXPECT_EQ(driver.Caption("Label3"), "Version 5.5.0.0");
        EXPECT_EQ(driver.Caption("lblProcessor"), "64-bit");
        EXPECT_TRUE(about.btnOK.Default());
        EXPECT_EQ(about.Left(), (1920 - about.Width()) / 2);
        EXPECT_FALSE(about.Image1.Picture().Empty());
        EXPECT_TRUE(driver.Click("btnOK"));
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_FALSE(driver.LeftOpen());
}

TEST(AboutFormTest, ClosingByTheCloseButtonCancels) {
    TfrmAbout about;
    testing::Driver driver;
    EXPECT_EQ(driver.RunModal(about, [&] { driver.CloseForm("frmAbout"); }), kModalResultCancel);
}

}  // namespace
}  // namespace corvex::ui
