// TDataContainerYUV: one record of luminance and two colour differences per pixel, and its
// conversions from and to a host buffer, directly or through linear light.
//
// y is luminance on the 0..1 scale of the RGB channels, u and v are colour differences
// centred on 0. The matrices are evaluated in double precision and stored as floats:
//   y =  0.299 R + 0.587 G + 0.114 B      R = y + 1.14 v
//   u = -0.147 R - 0.289 G + 0.436 B      G = y - 0.395 u - 0.581 v
//   v =  0.615 R - 0.515 G - 0.1   B      B = y + 2.032 u
// The linear-light pair takes host values through the power 2.2 on the way in and 1/2.2
// on the way out (no linear toe). Host scales and rectangles work as for
// TDataContainerRGB: reading puts (left, top) at record (0, 0), writing reads record
// (j, i) for host pixel (j, i), a grey pixel is written from the red result.
//
// If the block cannot be allocated the user is told ("Y[1000]"), the size becomes 0 x 0 and
// IsValid() is false; conversions on an invalid container do nothing. Rectangles are
// limited to the container; accessors do no bounds checking.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvex::image {

struct TYUV96Pixel {
    float y;
    float u;
    float v;
};

class TDataContainerYUV {
  public:
    // Allocates and zeroes the records; `complex_data` is ignored.
    TDataContainerYUV(std::int32_t width, std::int32_t height, bool complex_data = false);
    ~TDataContainerYUV();

    TDataContainerYUV(const TDataContainerYUV&) = delete;
    TDataContainerYUV& operator=(const TDataContainerYUV&) = delete;

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool IsValid() const { return FIntensityPtr != nullptr; }
    std::size_t PixelCount() const {
        return static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
    }

    // All records, row after row, and the first record of a row.
    TYUV96Pixel* Data() const { return FIntensityPtr; }
    TYUV96Pixel* ScanLine(std::int32_t row) const {
        return FIntensityPtr + static_cast<std::size_t>(row) * static_cast<std::size_t>(FWidth);
    }

    TYUV96Pixel GetPixel(std::int32_t x, std::int32_t y) const { return ScanLine(y)[x]; }
    void SetPixel(std::int32_t x, std::int32_t y, TYUV96Pixel data) { ScanLine(y)[x] = data; }

    // Sets every record to (0, 0, 0). Returns 0.
    std::int32_t ZeroData();

    // Arguments as for TDataContainerRGB: inclusive rectangle, `width` and `height` of the
    // host image (unused), `bpp` 8, 16, 24 or 48 (anything else does nothing), row stride in
    // bytes. Each returns 0.
    std::int32_t CopyAndConvertFromImage(const void* in_data, std::int32_t left, std::int32_t top,
                                         std::int32_t right, std::int32_t bottom,
                                         std::int32_t width, std::int32_t height, std::int32_t bpp,
                                         std::int32_t stride);
    std::int32_t CopyAndConvertToImage(void* out_data, std::int32_t left, std::int32_t top,
                                       std::int32_t right, std::int32_t bottom, std::int32_t width,
                                       std::int32_t height, std::int32_t bpp,
                                       std::int32_t stride) const;
    std::int32_t CopyAndConvertFromImageLinearColorSpace(const void* in_data, std::int32_t left,
                                                         std::int32_t top, std::int32_t right,
                                                         std::int32_t bottom, std::int32_t width,
                                                         std::int32_t height, std::int32_t bpp,
                                                         std::int32_t stride);
    std::int32_t CopyAndConvertToImageLinearColorSpace(void* out_data, std::int32_t left,
                                                       std::int32_t top, std::int32_t right,
                                                       std::int32_t bottom, std::int32_t width,
                                                       std::int32_t height, std::int32_t bpp,
                                                       std::int32_t stride) const;

  private:
    TYUV96Pixel* FIntensityPtr = nullptr;
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
};

}  // namespace corvex::image
