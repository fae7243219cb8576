/*
 * Drives TfrmStatus through a headless driver. With the default maximum, SetProgress is clamped
 * into 0 to 100, the status text follows SetProgressString, and Hide restores Idle and 0.
 * PlaceStatusWindow puts the window at the dialog's left and width, 5 pixels below the dialog. It
 * goes 5 pixels above instead once the dialog's bottom is lower than 150 pixels above the screen
 * bottom.
 */
#include "ui/status_form.h"

#include <gtest/gtest.h>

#include "platform/ui_headless.h"
#include "ui/test_driver.h"

namespace corvex::ui {
namespace {

TEST(StatusFormTest, ProgressTextAndResetOnHide) {
    Form dialog(nullptr, "frmDialog");
    TfrmStatus status(&dialog);
    testing::Driver driver;
    EXPECT_EQ(status.Caption(), "Status");
    EXPECT_EQ(status.Style(), FormStyle::kToolWindow);
    status.Show();
    const struct {
        int set;
        int shown;
    } cases[] = {{0, 0}, {37, 37}, {99, 99}, {100, 100}, {130, 100}, {-5, 0}};
    for (const auto& c : cases) {
        status.SetProgress(c.set);
        EXPECT_EQ(driver.Progress(), c.shown) << c.set;
    }
    status.SetProgressMax(12);
    status.SetProgress(7);
    status.SetProgressString("Doing iteration: 7 / 12");
    EXPECT_EQ(driver.Progress(), 7);
    EXPECT_EQ(driver.StatusText(), "Doing iteration: 7 / 12");

    status.Hide();
    EXPECT_EQ(driver.StatusText(), "Idle");
    EXPECT_EQ(driver.Progress(), 0);
}

TEST(StatusFormTest, PlacedBelowUnlessTheDialogEndsLowerThan150AboveTheScreenBottom) {
    platform::headless::SetScreen(1920, 1080, 96);
    Form dialog(nullptr, "frmDialog");
    TfrmStatus status(&dialog);
    const int dialog_height = 500;
    // On a 1080 high screen the turning point is a dialog top of 430: the bottom at 930 is exactly
    // 150 above 1080, so the window stays below, and at 431 it goes above.
    const struct {
        int dialog_top;
        bool above;
    } cases[] = {
        {1080 - 150 - dialog_height, false},     // bottom exactly 150 above: below
        {1080 - 150 - dialog_height + 1, true},  // one lower: above
        {0, false},
        {700, true},
    };
    for (const auto& c : cases) {
        dialog.SetBounds(100, c.dialog_top, 270, dialog_height);
        PlaceStatusWindow(dialog, status, "Working...");
        const int expected_top =
            c.above ? c.dialog_top - status.Height() - 5 : c.dialog_top + dialog_height + 5;
        EXPECT_EQ(status.Top(), expected_top) << c.dialog_top;
        EXPECT_EQ(status.Left(), 100);
        EXPECT_EQ(status.Width(), 270);
        EXPECT_TRUE(status.Visible());
        EXPECT_EQ(status.lblStatus.Caption(), "Working...");
        status.Hide();
    }
}

}  // namespace
}  // namespace corvex::ui
