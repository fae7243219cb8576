/*
 * Allocates and frees the engine's float planes through the platform page allocator: a real plane
 * of width x height samples and, if asked, an imaginary plane of the same size. Moves hand both
 * pointers and the size to the target and leave the source empty, so only the target frees them.
 */
#include "plugins/morrow/work_plane.h"

#include <new>
#include <utility>

#include "platform/memory.h"

namespace corvex::morrow {

WorkPlane::WorkPlane(std::int32_t width, std::int32_t height, bool with_imaginary) {
    if (width <= 0 || height <= 0) throw std::bad_alloc();
    width_ = width;
    height_ = height;
    const std::size_t bytes = SampleCount() * sizeof(float);
    re_ = static_cast<float*>(platform::AllocatePages(bytes));
    if (re_ == nullptr) throw std::bad_alloc();
    if (with_imaginary) {
        im_ = static_cast<float*>(platform::AllocatePages(bytes));
        if (im_ == nullptr) {
            // The destructor does not run when a constructor throws, so the real plane is freed
            // here; width and height are already set, so Release computes the right byte count.
            Release();
            throw std::bad_alloc();
        }
    }
}

WorkPlane::~WorkPlane() { Release(); }

WorkPlane::WorkPlane(WorkPlane&& other) noexcept
    : re_(std::exchange(other.re_, nullptr)),
      im_(std::exchange(other.im_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

WorkPlane& WorkPlane::operator=(WorkPlane&& other) noexcept {
    if (this != &other) {
        Release();
        re_ = std::exchange(other.re_, nullptr);
        im_ = std::exchange(other.im_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

void WorkPlane::Release() noexcept {
    const std::size_t bytes = SampleCount() * sizeof(float);
    platform::FreePages(re_, bytes);
    platform::FreePages(im_, bytes);
    re_ = im_ = nullptr;
}

}  // namespace corvex::morrow
