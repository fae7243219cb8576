/*
 * Holds a TDataContainer's float planes in memory from the page allocator: one intensity plane,
 * plus a complex plane of the same size when complex data is requested. A failed allocation shows
 * a message and leaves that pointer null, and the copy and zero methods check for null before
 * touching a plane. The destructor frees both planes with the byte size recomputed from the stored
 * width and height.
 */
#include "image/data_container.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/messages.h"

namespace corvex::image {
namespace {

// Byte size of one plane, in 64 bits so that huge images are refused, not wrapped.
std::size_t PlaneBytes(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(float);
}

}  // namespace

// Negative sizes are clamped to zero here, and PlaneBytes then gives 0.
TDataContainer::TDataContainer(std::int32_t width, std::int32_t height, bool complex_data)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FComplexData(complex_data) {
    // Fresh pages from the allocator are already zero, so no explicit clearing is needed.
    const std::size_t bytes = PlaneBytes(FWidth, FHeight);
    FIntensityPtr = static_cast<float*>(platform::AllocatePages(bytes));
    if (FIntensityPtr == nullptr) {
        platform::ShowErrorMessage("ERROR: Failed to allocate image memory. [0998]");
    }
    if (FComplexData) {
        FComplexPtr = static_cast<float*>(platform::AllocatePages(bytes));
        if (FComplexPtr == nullptr) {
            platform::ShowErrorMessage("ERROR: Failed to allocate FFT data memory. [0999]");
        }
    }
}

TDataContainer::~TDataContainer() {
    // FWidth and FHeight are the clamped values the constructor used, so this size matches the
    // allocation.
    const std::size_t bytes = PlaneBytes(FWidth, FHeight);
    platform::FreePages(FIntensityPtr, bytes);
    platform::FreePages(FComplexPtr, bytes);
}

std::int32_t TDataContainer::FastCopyTo(const TDataContainer& source) {
    // Copies source's intensity plane into this one, but only when source has at least as many
    // samples; otherwise nothing is copied and 0 is still returned.
    if (FIntensityPtr && source.FIntensityPtr && source.SampleCount() >= SampleCount()) {
        std::memmove(FIntensityPtr, source.FIntensityPtr, SampleCount() * sizeof(float));
    }
    return 0;
}

std::int32_t TDataContainer::FastCopyFrom(TDataContainer& dest) const {
    // The reverse direction: this container's intensity plane is copied into dest when dest is at
    // least as large.
    if (FIntensityPtr && dest.FIntensityPtr && dest.SampleCount() >= SampleCount()) {
        std::memmove(dest.FIntensityPtr, FIntensityPtr, SampleCount() * sizeof(float));
    }
    return 0;
}

std::int32_t TDataContainer::ZeroData() {
    if (FIntensityPtr) std::memset(FIntensityPtr, 0, SampleCount() * sizeof(float));
    return 0;
}

std::int32_t TDataContainer::ZeroComplexData() {
    // The intensity plane is cleared too, not only the complex one.
    ZeroData();
    if (FComplexPtr) std::memset(FComplexPtr, 0, SampleCount() * sizeof(float));
    return 0;
}

}  // namespace corvex::image
