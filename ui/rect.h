// A rectangle in image or bitmap coordinates, 32-bit signed. Whether Right and Bottom are
// inclusive depends on the use; the preview section treats them as exclusive for copying.
#pragma once

#include <cstdint>

namespace corvex::ui {

struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace corvex::ui
