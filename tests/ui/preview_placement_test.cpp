/*
 * Checks PreviewPosition on a table of dialog and work-area bounds, given as left, top, width and
 * height, for a preview of 506 by 558. The rows show the preview placed flush against the dialog's
 * right side, or else flush against its left side, or else against the work area's right edge.
 * When the preview is larger than the work area, the work area's left and top edges win.
 */
#include "ui/preview_placement.h"

#include <gtest/gtest.h>

namespace corvex::ui {
namespace {

using platform::Bounds;

// A preview window of 506 by 558 outer pixels beside dialogs of 270 by 520.
constexpr std::int32_t kWidth = 506, kHeight = 558;

struct PlacementCase {
    const char* what;
    Bounds dialog;
    Bounds work_area;
    std::int32_t left, top;
};

TEST(PreviewPositionTest, WhollyInsideTheWorkArea) {
    // Trace for the 1024 wide row: 300 + 270 + 506 = 1076 overflows on the right, and 300 - 506 is
    // negative, so left becomes 1024 - 506 = 518.
    const PlacementCase cases[] = {
        {"room on the right", {100, 100, 270, 520}, {0, 0, 1920, 1040}, 370, 100},
        {"right edge exactly reached", {1144, 0, 270, 520}, {0, 0, 1920, 1040}, 1414, 0},
        {"1280 wide: left of the dialog", {541, 200, 270, 520}, {0, 0, 1280, 984}, 35, 200},
        {"1280 wide, dialog at the right edge", {1010, 50, 270, 520}, {0, 0, 1280, 984}, 504, 50},
        {"no room either side: against the right edge", {300, 0, 270, 520}, {0, 0, 1024, 728},
         518, 0},
        {"task bar on the left takes the left room", {541, 0, 270, 520}, {60, 0, 1220, 1024}, 774,
         0},
        {"second monitor, room on the right", {2000, 100, 270, 520}, {1920, 0, 1920, 1040}, 2270,
         100},
        {"second monitor, left of the dialog", {3300, 100, 270, 520}, {1920, 0, 1920, 1040}, 2794,
         100},
        {"monitor left of the primary one", {-1200, 0, 270, 520}, {-1280, 0, 1280, 1024}, -930, 0},
        {"dialog partly off the left edge", {-100, 0, 270, 520}, {0, 0, 1280, 1024}, 170, 0},
        {"work area narrower than the preview", {0, 0, 270, 520}, {0, 0, 400, 600}, 0, 0},
        {"too low: moved up", {100, 700, 270, 520}, {0, 0, 1920, 1040}, 370, 482},
        {"above the work area: moved down", {100, -30, 270, 520}, {0, 40, 1920, 1000}, 370, 40},
        {"lower than the work area: top edge kept", {100, 0, 270, 520}, {0, 0, 1920, 500}, 370, 0},
    };
    for (const PlacementCase& c : cases) {
        const platform::Point corner = PreviewPosition(c.dialog, kWidth, kHeight, c.work_area);
        EXPECT_EQ(corner.x, c.left) << c.what;
        EXPECT_EQ(corner.y, c.top) << c.what;
    }
}

}  // namespace
}  // namespace corvex::ui
