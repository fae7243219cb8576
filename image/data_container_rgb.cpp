/*
 * Sizes the three planes from clamped width and height, allocates them together and frees them
 * with a byte count recomputed from the same fields. Host reads and writes go through the shared
 * helpers: a layout from `bpp`, a clipped span, and per-row lambdas that reach into the three
 * planes.
 */
#include "image/data_container_rgb.h"

#include <algorithm>

#include "image/host_conversion.h"
#include "platform/memory.h"
#include "platform/messages.h"

namespace corvex::image {
namespace {

// Byte size of one plane, in 64 bits so that huge images are refused, not wrapped.
std::size_t PlaneBytes(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(float);
}

}  // namespace

// Negative sizes become 0 before anything uses them, since casting -1 to size_t in PlaneBytes
// would ask for an enormous block.
TDataContainerRGB::TDataContainerRGB(std::int32_t width, std::int32_t height, bool /*complex_data*/)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)) {
    // Fresh pages from the allocator are already zero: every sample starts at 0.0.
    const std::size_t bytes = PlaneBytes(FWidth, FHeight);
    FRedIntensityPtr = static_cast<float*>(platform::AllocatePages(bytes));
    FGreenIntensityPtr = static_cast<float*>(platform::AllocatePages(bytes));
    FBlueIntensityPtr = static_cast<float*>(platform::AllocatePages(bytes));
    // All three allocations are tried before any is checked, so a failure in any of them releases
    // whichever ones succeeded.
    if (!FRedIntensityPtr || !FGreenIntensityPtr || !FBlueIntensityPtr) {
        // Keep no half-made container: all planes go, the size becomes 0 x 0, and loops
        // over Width() x Height() touch nothing.
        platform::FreePages(FRedIntensityPtr, bytes);
        platform::FreePages(FGreenIntensityPtr, bytes);
        platform::FreePages(FBlueIntensityPtr, bytes);
        FRedIntensityPtr = FGreenIntensityPtr = FBlueIntensityPtr = nullptr;
        // The destructor recomputes its byte count from these fields, so zeroing them keeps its
        // FreePages calls paired with the null pointers.
        FWidth = FHeight = 0;
        platform::ShowErrorMessage("ERROR: Failed to create data container. RGB[1000]");
    }
}

TDataContainerRGB::~TDataContainerRGB() {
    // Width and height change only on the constructor's failure path, so this matches the size
    // each plane was allocated with.
    const std::size_t bytes = PlaneBytes(FWidth, FHeight);
    platform::FreePages(FRedIntensityPtr, bytes);
    platform::FreePages(FGreenIntensityPtr, bytes);
    platform::FreePages(FBlueIntensityPtr, bytes);
}

std::int32_t TDataContainerRGB::CopyAndConvertFromImage(const void* in_data, std::int32_t left,
                                                        std::int32_t top, std::int32_t right,
                                                        std::int32_t bottom, std::int32_t /*width*/,
                                                        std::int32_t /*height*/, std::int32_t bpp,
                                                        std::int32_t stride) {
    const detail::HostLayout layout = detail::LayoutOfBpp(bpp);
    // Negative left or top gives an empty span; otherwise right and bottom are cut to fit from the
    // container origin, e.g. left 10, right 500, width 100 gives right 109, so 100 columns.
    const detail::RowSpan span = detail::ClipForRead(left, top, right, bottom, FWidth, FHeight);
    if (!IsValid() || in_data == nullptr || layout == detail::HostLayout::kUnknown ||
        span.Empty()) {
        return 0;
    }
    // Each row callback fetches the three scan lines once and returns a setter that stores the
    // converted red, green and blue of pixel k.
    detail::ReadHostRect(in_data, span, stride, layout, detail::UnitTable(layout),
                         [this](std::int32_t row) {
                             float* r = RedScanLine(row);
                             float* g = GreenScanLine(row);
                             float* b = BlueScanLine(row);
                             return [r, g, b](std::int32_t k, float red, float green, float blue) {
                                 r[k] = red;
                                 g[k] = green;
                                 b[k] = blue;
                             };
                         });
    return 0;
}

std::int32_t TDataContainerRGB::CopyAndConvertToImage(void* out_data, std::int32_t left,
                                                      std::int32_t top, std::int32_t right,
                                                      std::int32_t bottom, std::int32_t /*width*/,
                                                      std::int32_t /*height*/, std::int32_t bpp,
                                                      std::int32_t stride) const {
    const detail::HostLayout layout = detail::LayoutOfBpp(bpp);
    // Write clipping clamps to the container itself, so left -5, right 200 on a 100-wide container
    // writes columns 0 to 99.
    const detail::RowSpan span = detail::ClipForWrite(left, top, right, bottom, FWidth, FHeight);
    if (!IsValid() || out_data == nullptr || layout == detail::HostLayout::kUnknown ||
        span.Empty()) {
        return 0;
    }
    // The scale multiplies in 32-bit floats.
    const float scale = static_cast<float>(detail::HostScale(layout));
    detail::WriteHostRect(out_data, span, stride, layout, [&](std::int32_t row) {
        // Offsetting by span.left makes the chunk's start index count from the first clipped
        // column.
        const float* r = RedScanLine(row) + span.left;
        const float* g = GreenScanLine(row) + span.left;
        const float* b = BlueScanLine(row) + span.left;
        return [r, g, b, scale](std::int32_t start, std::int32_t n, std::uint16_t* red,
                                std::uint16_t* green, std::uint16_t* blue, auto channels) {
            detail::ScaleToHost(r + start, n, scale, red);
            // Grey layouts pass a one-channel tag, so only the red plane is converted and the
            // green and blue outputs are not written here.
            if constexpr (decltype(channels)::value == 3) {
                detail::ScaleToHost(g + start, n, scale, green);
                detail::ScaleToHost(b + start, n, scale, blue);
            }
        };
    });
    return 0;
}

}  // namespace corvex::image
