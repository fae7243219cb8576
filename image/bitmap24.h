// Bitmap24: a 24-bit colour picture for display (previews, thumbnails, kernel pictures,
// the display copy of the host image).
//
// Rows are stored top-down; each pixel is three bytes in the order blue, green, red, and
// each row is padded to a multiple of 4 bytes, the layout of a top-down Windows DIB, so
// the Win32 backend can hand the bytes to the system unchanged.
#pragma once

#include <cstdint>
#include <vector>

namespace corvex::image {

class Bitmap24 {
  public:
    Bitmap24() = default;
    Bitmap24(std::int32_t width, std::int32_t height)
        : width_(width > 0 ? width : 0),
          height_(height > 0 ? height : 0),
          stride_(((width_ * 3) + 3) & ~3),
          bytes_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), 0) {}

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Bytes from one row to the next.
    std::int32_t Stride() const { return stride_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    std::uint8_t* ScanLine(std::int32_t row) { return bytes_.data() + std::size_t(row) * stride_; }
    const std::uint8_t* ScanLine(std::int32_t row) const {
        return bytes_.data() + std::size_t(row) * stride_;
    }
    const std::uint8_t* Data() const { return bytes_.data(); }

    void SetPixel(std::int32_t x, std::int32_t y, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue) {
        std::uint8_t* p = ScanLine(y) + 3 * x;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }

  private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t stride_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace corvex::image
