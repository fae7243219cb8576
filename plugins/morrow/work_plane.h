// WorkPlane: a float plane owned by the deconvolution engine, optionally with a second plane
// for imaginary parts. Samples (x, y) sit at x + y * width, rows without padding; both planes
// come zero-filled from the virtual-memory allocator. Allocation failure throws
// std::bad_alloc, so a run that cannot get its memory fails as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvex::morrow {

class WorkPlane {
  public:
    WorkPlane() = default;
    WorkPlane(std::int32_t width, std::int32_t height, bool with_imaginary);
    ~WorkPlane();

    WorkPlane(WorkPlane&& other) noexcept;
    WorkPlane& operator=(WorkPlane&& other) noexcept;
    WorkPlane(const WorkPlane&) = delete;
    WorkPlane& operator=(const WorkPlane&) = delete;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::size_t SampleCount() const { return std::size_t(width_) * std::size_t(height_); }
    bool Empty() const { return re_ == nullptr; }

    float* Re() const { return re_; }
    float* Im() const { return im_; }
    float* Row(std::int32_t y) const { return re_ + std::size_t(y) * std::size_t(width_); }
    float* ImRow(std::int32_t y) const { return im_ + std::size_t(y) * std::size_t(width_); }
    float& At(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }

  private:
    void Release() noexcept;

    float* re_ = nullptr;
    float* im_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace corvex::morrow
