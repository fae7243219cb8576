#include "image/host_conversion.h"

#include <cmath>
#include <vector>

#include "platform/portable_elementary.h"

namespace corvex::image::detail {
namespace {

constexpr double kLinearGamma = 2.2;

std::vector<float> MakeTable(std::size_t entries, double scale, bool linear) {
    std::vector<float> table(entries);
    for (std::size_t v = 0; v < entries; ++v) {
        const double unit = static_cast<double>(v) / scale;
        table[v] = static_cast<float>(linear ? PortablePow(unit, kLinearGamma) : unit);
    }
    return table;
}

// Tables are built on first use; function-local statics make that thread-safe.
const float* Table(HostLayout layout, bool linear) {
    if (IsWide(layout)) {
        if (linear) {
            static const std::vector<float> table = MakeTable(65536, 32767.0, true);
            return table.data();
        }
        static const std::vector<float> table = MakeTable(65536, 32767.0, false);
        return table.data();
    }
    if (linear) {
        static const std::vector<float> table = MakeTable(256, 255.0, true);
        return table.data();
    }
    static const std::vector<float> table = MakeTable(256, 255.0, false);
    return table.data();
}

}  // namespace

const float* UnitTable(HostLayout layout) { return Table(layout, false); }
const float* LinearTable(HostLayout layout) { return Table(layout, true); }

RowSpan ClipForRead(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::int32_t width, std::int32_t height) {
    // Host pixels left of or above the image do not exist, and clipping them away would move
    // the rest of the rectangle off the container origin: such a rectangle reads nothing.
    if (left < 0 || top < 0) return {0, 0, -1, -1};
    RowSpan span{left, top, right, bottom};
    // The rectangle lands at the container origin, so its size is what must fit.
    span.right = static_cast<std::int32_t>(
        std::min<std::int64_t>(span.right, std::int64_t{span.left} + width - 1));
    span.bottom = static_cast<std::int32_t>(
        std::min<std::int64_t>(span.bottom, std::int64_t{span.top} + height - 1));
    return span;
}

RowSpan ClipForWrite(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                     std::int32_t width, std::int32_t height) {
    return {std::max(left, 0), std::max(top, 0), std::min(right, width - 1),
            std::min(bottom, height - 1)};
}

}  // namespace corvex::image::detail
