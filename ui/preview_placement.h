// Where the preview window goes beside its dialog, so that it is wholly on the monitor.
#pragma once

#include "platform/ui_backend.h"

namespace corvex::ui {

// The preview's top-left corner (outer bounds, screen coordinates) for a dialog at `dialog`
// and a preview of outer size `width` by `height`: right of the dialog, tops aligned. When
// any of it would fall outside `work_area`, left of the dialog if it fits there, else
// against the work area's right edge (its left edge when wider than the work area). The
// top moves up or down only as far as needed to keep it inside the work area.
platform::Point PreviewPosition(const platform::Bounds& dialog, std::int32_t width,
                                std::int32_t height, const platform::Bounds& work_area);

}  // namespace corvex::ui
