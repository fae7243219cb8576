// A GDI DIB section made from a Bitmap24, for image controls.
#pragma once

#include "image/bitmap24.h"

#include <windows.h>

namespace corvex::platform::win32 {

// Owns one top-down 24-bit DIB section holding a copy of a Bitmap24's pixels.
class DibSection {
  public:
    DibSection() = default;
    explicit DibSection(const image::Bitmap24& source);
    ~DibSection();
    DibSection(DibSection&& other) noexcept;
    DibSection& operator=(DibSection&& other) noexcept;
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    bool Empty() const { return bitmap_ == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    HBITMAP Handle() const { return bitmap_; }

    // Draws the picture into `target`: stretched to fill it, or unscaled at its top-left
    // corner (clipped). Areas the picture does not cover are left as they are.
    void Draw(HDC dc, const RECT& target, bool stretch) const;

  private:
    HBITMAP bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace corvex::platform::win32
