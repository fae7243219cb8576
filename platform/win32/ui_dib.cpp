/*
 * Copies a Bitmap24 into a top-down 24-bit GDI DIB section and blits it into device contexts. The
 * constructor leaves the object empty, with a null handle and zero size, when the source is empty
 * or creation fails; width and height are set only once the pixels are copied. Draw selects the
 * bitmap into a temporary memory DC and restores that DC's previous object before deleting it.
 */
#include "platform/win32/ui_dib.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvex::platform::win32 {

DibSection::DibSection(const image::Bitmap24& source) {
    if (source.Empty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = source.Width();
    info.bmiHeader.biHeight = -source.Height();  // negative: rows top-down, as in Bitmap24
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The handle is kept if only the bits pointer is missing, but the size then stays zero.
    if (bitmap_ == nullptr || bits == nullptr) return;
    // Both layouts pad rows to 4 bytes, so the bytes copy unchanged.
    std::memcpy(bits, source.Data(), std::size_t(source.Stride()) * std::size_t(source.Height()));
    GdiFlush();
    width_ = source.Width();
    height_ = source.Height();
}

DibSection::~DibSection() {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

DibSection::DibSection(DibSection&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

DibSection& DibSection::operator=(DibSection&& other) noexcept {
    if (this != &other) {
        // The held bitmap is deleted before the other's is taken, so it is not leaked.
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        bitmap_ = std::exchange(other.bitmap_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

void DibSection::Draw(HDC dc, const RECT& target, bool stretch) const {
    if (bitmap_ == nullptr) return;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr) return;
    HGDIOBJ previous = SelectObject(memory, bitmap_);
    const int target_width = target.right - target.left;
    const int target_height = target.bottom - target.top;
    // Stretches only when the sizes differ. HALFTONE mode needs the brush origin reset after it is
    // set.
    if (stretch && (target_width != width_ || target_height != height_)) {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, target.left, target.top, target_width, target_height, memory, 0, 0, width_,
                   height_, SRCCOPY);
    } else {
        // The unscaled copy is clipped to the smaller extent: a 200x100 picture in a 150x150
        // target copies 150x100.
        BitBlt(dc, target.left, target.top, std::min(width_, target_width),
               std::min(height_, target_height), memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
}

}  // namespace corvex::platform::win32
