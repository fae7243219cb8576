// The rule that keeps a dragged preview section inside the image, shared by the preview
// window, the navigator and the command-line tool's --preview-at.
#pragma once

#include <algorithm>
#include <cstdint>

namespace corvex::ui {

// Places a section of `section_width` x `section_height` with its top-left corner at
// (left, top), then pushes it back inside an image of `width` x `height`. Right and Bottom
// come out as Left + section size, limited to the last column and row.
template <class Rectangle>
void PlaceSectionInside(Rectangle& s, std::int32_t left, std::int32_t top, std::int32_t width,
                        std::int32_t height, std::int32_t section_width,
                        std::int32_t section_height) {
    s.Top = top;
    s.Bottom = s.Top + section_height;
    s.Left = left;
    s.Right = s.Left + section_width;
    if (s.Top < 0) {
        s.Top = 0;
        s.Bottom = section_height;
    }
    if (s.Left < 0) {
        s.Left = 0;
        s.Right = section_width;
    }
    if (s.Right > width - 1) {
        s.Right = width - 1;
        s.Left = std::max(width - 1 - section_width, 0);
    }
    if (s.Bottom > height - 1) {
        s.Bottom = height - 1;
        s.Top = std::max(height - 1 - section_height, 0);
    }
}

}  // namespace corvex::ui
