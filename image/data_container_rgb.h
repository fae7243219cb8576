// TDataContainerRGB: three float planes (red, green, blue) of one size, and their
// conversions from and to a host buffer.
//
// Channel values are 32-bit floats with 0.0 black and 1.0 full scale: 8-bit host values are
// divided by 255, 16-bit values by 32767 (the host's 16-bit scale runs to 32768, which reads
// as slightly above 1.0 and writes back as 32767). A grey host image is read into all three
// planes and written back from the red plane only.
//
// Sample (x, y) is element x + y * Width() of each plane; rows have no padding. If a plane
// cannot be allocated the user is told ("RGB[1000]"), no plane is kept, the size becomes
// 0 x 0 and IsValid() is false; conversions on an invalid container do nothing. Rectangles
// are limited to the container; accessors do no bounds checking.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvex::image {

struct TRGB96Pixel {
    float Red;
    float Green;
    float Blue;
};

class TDataContainerRGB {
  public:
    // `complex_data` is ignored; it is kept so all containers are created alike.
    TDataContainerRGB(std::int32_t width, std::int32_t height, bool complex_data = false);
    ~TDataContainerRGB();

    TDataContainerRGB(const TDataContainerRGB&) = delete;
    TDataContainerRGB& operator=(const TDataContainerRGB&) = delete;

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool IsValid() const { return FRedIntensityPtr != nullptr; }
    // Samples per plane.
    std::size_t SampleCount() const {
        return static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
    }

    // Whole planes, Width() * Height() samples each.
    float* RedPlane() const { return FRedIntensityPtr; }
    float* GreenPlane() const { return FGreenIntensityPtr; }
    float* BluePlane() const { return FBlueIntensityPtr; }
    // First sample of a row.
    float* RedScanLine(std::int32_t row) const { return FRedIntensityPtr + RowOffset(row); }
    float* GreenScanLine(std::int32_t row) const { return FGreenIntensityPtr + RowOffset(row); }
    float* BlueScanLine(std::int32_t row) const { return FBlueIntensityPtr + RowOffset(row); }

    TRGB96Pixel GetPixel(std::int32_t x, std::int32_t y) const {
        const std::size_t i = RowOffset(y) + static_cast<std::size_t>(x);
        return {FRedIntensityPtr[i], FGreenIntensityPtr[i], FBlueIntensityPtr[i]};
    }
    void SetPixel(std::int32_t x, std::int32_t y, TRGB96Pixel data) {
        const std::size_t i = RowOffset(y) + static_cast<std::size_t>(x);
        FRedIntensityPtr[i] = data.Red;
        FGreenIntensityPtr[i] = data.Green;
        FBlueIntensityPtr[i] = data.Blue;
    }

    // Reads the inclusive host rectangle (left, top)-(right, bottom) into the container so
    // that host pixel (left, top) lands at sample (0, 0). `bpp` is 8, 16, 24 or 48; any other
    // value changes nothing. `width` and `height` describe the host image and are not used.
    // The rectangle must fit both the host buffer and the container. Returns 0.
    std::int32_t CopyAndConvertFromImage(const void* in_data, std::int32_t left, std::int32_t top,
                                         std::int32_t right, std::int32_t bottom,
                                         std::int32_t width, std::int32_t height, std::int32_t bpp,
                                         std::int32_t stride);
    // Writes the inclusive rectangle into the host buffer, reading sample (j, i) for host
    // pixel (j, i) (no offset, unlike reading). Values are scaled, clamped to [0, scale] and
    // rounded half to even. Grey layouts take the red plane. Returns 0.
    std::int32_t CopyAndConvertToImage(void* out_data, std::int32_t left, std::int32_t top,
                                       std::int32_t right, std::int32_t bottom, std::int32_t width,
                                       std::int32_t height, std::int32_t bpp,
                                       std::int32_t stride) const;

  private:
    std::size_t RowOffset(std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(FWidth);
    }

    float* FRedIntensityPtr = nullptr;
    float* FGreenIntensityPtr = nullptr;
    float* FBlueIntensityPtr = nullptr;
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
};

}  // namespace corvex::image
