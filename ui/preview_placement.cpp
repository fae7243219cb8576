/*
 * Picks the preview's top-left: right of the dialog, else left of it, else against a work-area
 * edge, with the top clamped into the work area.
 */
#include "ui/preview_placement.h"

#include <algorithm>

namespace corvex::ui {

platform::Point PreviewPosition(const platform::Bounds& dialog, std::int32_t width,
                                std::int32_t height, const platform::Bounds& work_area) {
    const std::int32_t area_right = work_area.left + work_area.width;
    const std::int32_t area_bottom = work_area.top + work_area.height;
    const auto fits = [&](std::int32_t left) {
        return left >= work_area.left && left + width <= area_right;
    };
    std::int32_t left = dialog.left + dialog.width;
    if (!fits(left)) {
        left = fits(dialog.left - width) ? dialog.left - width
                                         : std::max(work_area.left, area_right - width);
    }
    // With a work area of top 0 and height 1000, a dialog top of 700 and a height of 529, the top
    // becomes 471.
    const std::int32_t top = std::max(work_area.top, std::min(dialog.top, area_bottom - height));
    return {left, top};
}

}  // namespace corvex::ui
