// A rectangle in image or bitmap coordinates, 32-bit signed, and the side of the square
// preview: the one rectangle type of the engines, the dialogs and the command-line tool.
// Whether Right and Bottom are inclusive depends on the use; preview sections and areas
// treat them as exclusive.
#pragma once

#include <cstdint>

namespace corvex::image {

struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Side of the square preview every dialog shows and every preview job fills: 500 pixels.
inline constexpr std::int32_t kPreviewSize = 500;

}  // namespace corvex::image
