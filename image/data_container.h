// TDataContainer: one plane of 32-bit float samples, optionally with a second plane of
// the same size for the imaginary parts of complex (frequency-domain) data.
//
// Sample (x, y) is element x + y * Width() of a plane; rows have no padding, so a plane
// is one contiguous block from the virtual-memory allocator and a scan line is a plain
// pointer into it. Accessors do no bounds checking. If a plane cannot be allocated the
// user is told ("[0998]" / "[0999]"), the plane pointer stays null and IsValid() is
// false; callers test it before using the container.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvex::image {

struct TComplex {
    float Real;
    float Imag;
};

class TDataContainer {
  public:
    TDataContainer(std::int32_t width, std::int32_t height, bool complex_data);
    virtual ~TDataContainer();

    TDataContainer(const TDataContainer&) = delete;
    TDataContainer& operator=(const TDataContainer&) = delete;

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool ComplexData() const { return FComplexData; }
    float* ImageDataPtr() const { return FIntensityPtr; }
    float* ComplexDataPtr() const { return FComplexPtr; }
    // Samples per plane.
    std::size_t SampleCount() const {
        return static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
    }
    // True when every plane the container should have was allocated.
    bool IsValid() const { return FIntensityPtr != nullptr && (!FComplexData || FComplexPtr); }

    float GetPixel(std::int32_t x, std::int32_t y) const { return FIntensityPtr[Index(x, y)]; }
    void SetPixel(std::int32_t x, std::int32_t y, float data) { FIntensityPtr[Index(x, y)] = data; }
    TComplex GetComplexPixel(std::int32_t x, std::int32_t y) const {
        return {FIntensityPtr[Index(x, y)], FComplexPtr[Index(x, y)]};
    }
    void SetComplexPixel(std::int32_t x, std::int32_t y, TComplex data) {
        FIntensityPtr[Index(x, y)] = data.Real;
        FComplexPtr[Index(x, y)] = data.Imag;
    }
    float* GetScanLine(std::int32_t row) const { return FIntensityPtr + Index(0, row); }
    float* GetComplexScanLine(std::int32_t row) const { return FComplexPtr + Index(0, row); }

    // A.FastCopyTo(B) fills A's plane from B's; A.FastCopyFrom(B) fills B's plane from
    // A's. Both copy Width() x Height() samples of this container, first plane only.
    // Nothing is copied when either plane is missing or `other` is smaller.
    std::int32_t FastCopyTo(const TDataContainer& source);
    std::int32_t FastCopyFrom(TDataContainer& dest) const;

    std::int32_t ZeroData();
    std::int32_t ZeroComplexData();

  protected:
    std::size_t Index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
               static_cast<std::size_t>(x);
    }

    float* FIntensityPtr = nullptr;
    float* FComplexPtr = nullptr;
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    bool FComplexData = false;
};

}  // namespace corvex::image
