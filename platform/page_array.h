// PageArray<T>: an owned array of plain values in a block of its own from
// AllocatePages.
//
// For work buffers of a few megabytes: the system hands the pages over
// zero-filled, and large blocks get huge pages, so the buffer costs a handful
// of page faults on first touch instead of one per 4 KB, and no pass that
// clears or value-initialises it.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/memory.h"

namespace corvex::platform {

template <typename T>
class PageArray {
    static_assert(std::is_trivial_v<T>, "the pages arrive zero-filled, never constructed");

  public:
    PageArray() = default;
    // Throws std::bad_alloc when the block cannot be had.
    explicit PageArray(std::size_t count) : count_(count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(AllocatePages(count * sizeof(T)));
        if (data_ == nullptr) throw std::bad_alloc();
    }
    ~PageArray() { FreePages(data_, count_ * sizeof(T)); }

    PageArray(PageArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    PageArray& operator=(PageArray&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        return *this;
    }
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;

    T* data() const { return data_; }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace corvex::platform
