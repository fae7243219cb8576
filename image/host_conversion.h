// Shared machinery of the host-buffer conversions: layouts, exact sample tables, the
// rounding back to integers, rectangle clipping and row loops over host rows.
//
// Every table holds exactly the float the per-pixel formula gives (the formula is evaluated
// once per possible host value), so table lookups and the formulas agree bit for bit.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/parallel_for.h"

namespace corvex::image::detail {

enum class HostLayout { kUnknown, kGray8, kGray16, kRgb24, kRgb48 };

inline HostLayout LayoutOfBpp(std::int32_t bpp) {
    switch (bpp) {
        case 8:
            return HostLayout::kGray8;
        case 16:
            return HostLayout::kGray16;
        case 24:
            return HostLayout::kRgb24;
        case 48:
            return HostLayout::kRgb48;
        default:
            return HostLayout::kUnknown;
    }
}

inline bool IsWide(HostLayout layout) {
    return layout == HostLayout::kGray16 || layout == HostLayout::kRgb48;
}

// 255 for 8-bit layouts, 32767 for 16-bit ones.
inline double HostScale(HostLayout layout) { return IsWide(layout) ? 32767.0 : 255.0; }

// value / scale in double, kept as float; indexed by the host value (256 or 65536 entries).
const float* UnitTable(HostLayout layout);
// (value / scale) ^ 2.2 in double, kept as float; indexed by the host value.
const float* LinearTable(HostLayout layout);

// An already scaled channel value back to a host sample: clamp to at most `scale`, then to
// at least 0 (a NaN becomes 0), and round half to even. Adding and removing 2^23 rounds
// a float in [0, 2^23) to an integer under the default rounding mode, ties to even.
inline std::uint16_t ToHostSample(float scaled, float scale) {
    float f = scale < scaled ? scale : scaled;
    f = 0.0f < f ? f : 0.0f;
    constexpr float kRoundingShift = 8388608.0f;  // 2^23
    return static_cast<std::uint16_t>(
        static_cast<std::int32_t>((f + kRoundingShift) - kRoundingShift));
}

// out[k] = ToHostSample(in[k] * scale, scale) for k < n, the product in float.
inline void ScaleToHost(const float* in, std::int32_t n, float scale, std::uint16_t* out) {
    for (std::int32_t k = 0; k < n; ++k) out[k] = ToHostSample(in[k] * scale, scale);
}

// The inclusive rectangle a conversion may touch, limited to the container so that a
// rectangle that does not fit can never address memory outside it.
struct RowSpan {
    std::int32_t left, top, right, bottom;
    bool Empty() const { return right < left || bottom < top; }
};

// Reading puts host (left, top) at container (0, 0); a negative left or top reads nothing.
RowSpan ClipForRead(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::int32_t width, std::int32_t height);
// Writing reads container (j, i) for host (j, i).
RowSpan ClipForWrite(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                     std::int32_t width, std::int32_t height);

// Every host row starts `stride` bytes after the one before, whatever the depth. A host may
// pad 16-bit rows by an odd number of bytes, so rows (and their words) can sit at any
// alignment; samples are therefore loaded and stored through memcpy (LoadSample, StoreSample).
inline const void* HostRow(const void* data, std::int32_t row, std::int32_t stride) {
    return static_cast<const std::uint8_t*>(data) + std::ptrdiff_t{row} * stride;
}
inline void* HostRow(void* data, std::int32_t row, std::int32_t stride) {
    return const_cast<void*>(HostRow(static_cast<const void*>(data), row, stride));
}

// Sample `index` of a host row, at any alignment.
template <typename Sample>
inline Sample LoadSample(const std::uint8_t* row, std::ptrdiff_t index) {
    Sample v;
    std::memcpy(&v, row + index * std::ptrdiff_t{sizeof(Sample)}, sizeof v);
    return v;
}
template <typename Sample>
inline void StoreSample(std::uint8_t* row, std::ptrdiff_t index, std::uint16_t v) {
    const auto sample = static_cast<Sample>(v);
    std::memcpy(row + index * std::ptrdiff_t{sizeof(Sample)}, &sample, sizeof sample);
}

// Runs body(row) for every row of [top, bottom] over the shared pool, in bands of enough
// pixels to be worth a task.
template <typename Body>
void ForEachRow(std::int32_t top, std::int32_t bottom, std::int32_t row_pixels, Body&& body) {
    const std::int64_t rows = std::int64_t{bottom} - top + 1;
    ParallelForRows(rows, kRowTaskPixels, row_pixels, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t r = begin; r < end; ++r) body(static_cast<std::int32_t>(top + r));
    });
}

// Reads `count` host pixels starting at column `first` of a host row, mapping each host
// value through `table`, and hands the three channel floats of pixel k to
// store(k, red, green, blue). Grey pixels give the same float three times.
template <typename Sample, int kChannels, typename Store>
inline void ReadHostRow(const void* row, std::int32_t first, std::int32_t count, const float* table,
                        Store&& store) {
    const std::uint8_t* p =
        static_cast<const std::uint8_t*>(row) + std::ptrdiff_t{first} * kChannels * sizeof(Sample);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::ptrdiff_t at = std::ptrdiff_t{k} * kChannels;
        if constexpr (kChannels == 3) {
            store(k, table[LoadSample<Sample>(p, at)], table[LoadSample<Sample>(p, at + 1)],
                  table[LoadSample<Sample>(p, at + 2)]);
        } else {
            const float grey = table[LoadSample<Sample>(p, at)];
            store(k, grey, grey, grey);
        }
    }
}

// Writes `count` host pixels from column `first` of a host row, a chunk at a time:
// produce(start, n, red, green, blue, channels) fills red[0..n) (and, when `channels` is
// std::integral_constant<int, 3>, green and blue) with the host samples of pixels
// start .. start + n - 1 of the row; they are then interleaved into the host layout. Planar
// chunks let the compiler vectorise the arithmetic of each channel.
inline constexpr std::int32_t kWriteChunk = 512;

template <typename Sample, int kChannels, typename Produce>
inline void WriteHostRow(void* row, std::int32_t first, std::int32_t count, Produce&& produce) {
    alignas(64) std::uint16_t red[kWriteChunk];
    alignas(64) std::uint16_t green[kWriteChunk];
    alignas(64) std::uint16_t blue[kWriteChunk];
    std::uint8_t* p =
        static_cast<std::uint8_t*>(row) + std::ptrdiff_t{first} * kChannels * sizeof(Sample);
    for (std::int32_t start = 0; start < count; start += kWriteChunk) {
        const std::int32_t n = std::min(kWriteChunk, count - start);
        produce(start, n, red, green, blue, std::integral_constant<int, kChannels>{});
        if constexpr (kChannels == 3) {
            for (std::int32_t k = 0; k < n; ++k) {
                StoreSample<Sample>(p, 3 * k, red[k]);
                StoreSample<Sample>(p, 3 * k + 1, green[k]);
                StoreSample<Sample>(p, 3 * k + 2, blue[k]);
            }
        } else {
            for (std::int32_t k = 0; k < n; ++k) StoreSample<Sample>(p, k, red[k]);
        }
        p += std::ptrdiff_t{n} * kChannels * sizeof(Sample);
    }
}

// Dispatches once on the layout to a row reader over the whole clipped rectangle.
// store_row(container_row) returns the per-pixel store for that container row.
template <typename MakeStore>
void ReadHostRect(const void* data, const RowSpan& span, std::int32_t stride, HostLayout layout,
                  const float* table, MakeStore&& make_store) {
    const std::int32_t count = span.right - span.left + 1;
    auto rows = [&]<typename Sample, int kChannels>() {
        ForEachRow(span.top, span.bottom, count, [&](std::int32_t i) {
            ReadHostRow<Sample, kChannels>(HostRow(data, i, stride), span.left, count,
                                           table, make_store(i - span.top));
        });
    };
    switch (layout) {
        case HostLayout::kGray8:
            rows.template operator()<std::uint8_t, 1>();
            break;
        case HostLayout::kGray16:
            rows.template operator()<std::uint16_t, 1>();
            break;
        case HostLayout::kRgb24:
            rows.template operator()<std::uint8_t, 3>();
            break;
        case HostLayout::kRgb48:
            rows.template operator()<std::uint16_t, 3>();
            break;
        case HostLayout::kUnknown:
            break;
    }
}

// Dispatches once on the layout to a row writer over the whole clipped rectangle.
// make_producer(row) returns the chunk producer (see WriteHostRow) for container row `row`,
// whose pixel 0 is column span.left.
template <typename MakeProducer>
void WriteHostRect(void* data, const RowSpan& span, std::int32_t stride, HostLayout layout,
                   MakeProducer&& make_producer) {
    const std::int32_t count = span.right - span.left + 1;
    auto rows = [&]<typename Sample, int kChannels>() {
        ForEachRow(span.top, span.bottom, count, [&](std::int32_t i) {
            WriteHostRow<Sample, kChannels>(HostRow(data, i, stride), span.left, count,
                                            make_producer(i));
        });
    };
    switch (layout) {
        case HostLayout::kGray8:
            rows.template operator()<std::uint8_t, 1>();
            break;
        case HostLayout::kGray16:
            rows.template operator()<std::uint16_t, 1>();
            break;
        case HostLayout::kRgb24:
            rows.template operator()<std::uint8_t, 3>();
            break;
        case HostLayout::kRgb48:
            rows.template operator()<std::uint16_t, 3>();
            break;
        case HostLayout::kUnknown:
            break;
    }
}

}  // namespace corvex::image::detail
