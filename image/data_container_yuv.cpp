#include "image/data_container_yuv.h"

#include <algorithm>
#include <cstring>

#include "image/host_conversion.h"
#include "image/linear_to_host.h"
#include "image/yuv_matrix.h"
#include "platform/memory.h"
#include "platform/messages.h"

namespace corvex::image {
namespace {

// Byte size of the block, in 64 bits so that huge images are refused, not wrapped.
std::size_t BlockBytes(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(TYUV96Pixel);
}

// Host rectangle into records, through `table` (plain or linear-light values).
void ReadIntoRecords(const TDataContainerYUV& c, const void* in_data, std::int32_t left,
                     std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t bpp,
                     std::int32_t stride, bool linear) {
    const detail::HostLayout layout = detail::LayoutOfBpp(bpp);
    const detail::RowSpan span =
        detail::ClipForRead(left, top, right, bottom, c.Width(), c.Height());
    if (!c.IsValid() || in_data == nullptr || layout == detail::HostLayout::kUnknown ||
        span.Empty()) {
        return;
    }
    const float* table = linear ? detail::LinearTable(layout) : detail::UnitTable(layout);
    detail::ReadHostRect(in_data, span, stride, layout, table, [&c](std::int32_t row) {
        TYUV96Pixel* records = c.ScanLine(row);
        return [records](std::int32_t k, float red, float green, float blue) {
            records[k] = RgbToYuv(red, green, blue);
        };
    });
}

}  // namespace

TDataContainerYUV::TDataContainerYUV(std::int32_t width, std::int32_t height, bool /*complex_data*/)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)) {
    // Fresh pages from the allocator are already zero, so every record starts at (0, 0, 0)
    // without touching the block a second time.
    FIntensityPtr = static_cast<TYUV96Pixel*>(platform::AllocatePages(BlockBytes(FWidth, FHeight)));
    if (FIntensityPtr == nullptr) {
        FWidth = FHeight = 0;
        platform::ShowErrorMessage("ERROR: Failed to create data container. Y[1000]");
    }
}

TDataContainerYUV::~TDataContainerYUV() {
    platform::FreePages(FIntensityPtr, BlockBytes(FWidth, FHeight));
}

std::int32_t TDataContainerYUV::ZeroData() {
    if (FIntensityPtr) std::memset(FIntensityPtr, 0, BlockBytes(FWidth, FHeight));
    return 0;
}

std::int32_t TDataContainerYUV::CopyAndConvertFromImage(const void* in_data, std::int32_t left,
                                                        std::int32_t top, std::int32_t right,
                                                        std::int32_t bottom, std::int32_t /*width*/,
                                                        std::int32_t /*height*/, std::int32_t bpp,
                                                        std::int32_t stride) {
    ReadIntoRecords(*this, in_data, left, top, right, bottom, bpp, stride, false);
    return 0;
}

std::int32_t TDataContainerYUV::CopyAndConvertFromImageLinearColorSpace(
    const void* in_data, std::int32_t left, std::int32_t top, std::int32_t right,
    std::int32_t bottom, std::int32_t /*width*/, std::int32_t /*height*/, std::int32_t bpp,
    std::int32_t stride) {
    ReadIntoRecords(*this, in_data, left, top, right, bottom, bpp, stride, true);
    return 0;
}

std::int32_t TDataContainerYUV::CopyAndConvertToImage(void* out_data, std::int32_t left,
                                                      std::int32_t top, std::int32_t right,
                                                      std::int32_t bottom, std::int32_t /*width*/,
                                                      std::int32_t /*height*/, std::int32_t bpp,
                                                      std::int32_t stride) const {
    const detail::HostLayout layout = detail::LayoutOfBpp(bpp);
    const detail::RowSpan span = detail::ClipForWrite(left, top, right, bottom, FWidth, FHeight);
    if (!IsValid() || out_data == nullptr || layout == detail::HostLayout::kUnknown ||
        span.Empty()) {
        return 0;
    }
    // Each channel is (matrix row) x s in double, kept as a float.
    const double s = detail::HostScale(layout);
    const float fs = static_cast<float>(s);
    detail::WriteHostRect(out_data, span, stride, layout, [&](std::int32_t row) {
        const TYUV96Pixel* records = ScanLine(row) + span.left;
        return [records, s, fs](std::int32_t start, std::int32_t n, std::uint16_t* red,
                                std::uint16_t* green, std::uint16_t* blue, auto channels) {
            // Records split into planar chunks first, so that the double arithmetic of each
            // channel runs as vector code; every operation is the per-pixel one.
            alignas(64) float ys[detail::kWriteChunk];
            alignas(64) float us[detail::kWriteChunk];
            alignas(64) float vs[detail::kWriteChunk];
            const TYUV96Pixel* q = records + start;
            for (std::int32_t k = 0; k < n; ++k) {
                ys[k] = q[k].y;
                us[k] = q[k].u;
                vs[k] = q[k].v;
            }
            for (std::int32_t k = 0; k < n; ++k) {
                red[k] = detail::ToHostSample(static_cast<float>(YuvRed(ys[k], vs[k]) * s), fs);
            }
            if constexpr (decltype(channels)::value == 3) {
                for (std::int32_t k = 0; k < n; ++k) {
                    green[k] = detail::ToHostSample(
                        static_cast<float>(YuvGreen(ys[k], us[k], vs[k]) * s), fs);
                }
                for (std::int32_t k = 0; k < n; ++k) {
                    blue[k] =
                        detail::ToHostSample(static_cast<float>(YuvBlue(ys[k], us[k]) * s), fs);
                }
            }
        };
    });
    return 0;
}

std::int32_t TDataContainerYUV::CopyAndConvertToImageLinearColorSpace(
    void* out_data, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
    std::int32_t /*width*/, std::int32_t /*height*/, std::int32_t bpp, std::int32_t stride) const {
    const detail::HostLayout layout = detail::LayoutOfBpp(bpp);
    const detail::RowSpan span = detail::ClipForWrite(left, top, right, bottom, FWidth, FHeight);
    if (!IsValid() || out_data == nullptr || layout == detail::HostLayout::kUnknown ||
        span.Empty()) {
        return 0;
    }
    // Inverse matrix kept as float, then back from linear light, times s (in float: the
    // product of two floats is exact in double, so this equals the double product rounded),
    // clamped and rounded, all through the exact threshold table.
    const detail::LinearToHost& encode = detail::LinearToHost::For(layout);
    detail::WriteHostRect(out_data, span, stride, layout, [&](std::int32_t row) {
        const TYUV96Pixel* records = ScanLine(row) + span.left;
        return [records, &encode](std::int32_t start, std::int32_t n, std::uint16_t* red,
                                  std::uint16_t* green, std::uint16_t* blue, auto channels) {
            const TYUV96Pixel* q = records + start;
            for (std::int32_t k = 0; k < n; ++k) {
                red[k] = encode(static_cast<float>(YuvRed(q[k])));
                if constexpr (decltype(channels)::value == 3) {
                    green[k] = encode(static_cast<float>(YuvGreen(q[k])));
                    blue[k] = encode(static_cast<float>(YuvBlue(q[k])));
                }
            }
        };
    });
    return 0;
}

}  // namespace corvex::image
