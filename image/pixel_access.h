// Low-level access to single pixels of a host buffer.
//
// A host buffer is a pointer, a row stride in bytes and a layout: 8-bit grey, 16-bit grey,
// 8-bit RGB or 16-bit RGB, channels interleaved R, G, B. All eight accessors take the same
// argument list (buffer, x, y, three channel values, stride); the grey getters return the
// sample three times and the grey setters store the first value only. Every row starts
// `stride` bytes after the one before, whatever the depth: a host may pad 16-bit rows by an
// odd number of bytes, so words are loaded and stored at any alignment. Nothing is
// bounds-checked: callers pass coordinates inside the buffer. Addresses are computed in
// 64 bits, so huge buffers work.
//
// These are for single pixels and tests; whole-image conversions walk row pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvex::image {

namespace detail {
inline const std::uint8_t* HostByteRow(const void* data, std::int32_t y, std::int32_t stride) {
    return static_cast<const std::uint8_t*>(data) + std::ptrdiff_t{y} * stride;
}
inline std::uint16_t LoadWord(const std::uint8_t* row, std::ptrdiff_t index) {
    std::uint16_t v;
    std::memcpy(&v, row + 2 * index, sizeof v);
    return v;
}
inline void StoreWord(std::uint8_t* row, std::ptrdiff_t index, std::uint16_t v) {
    std::memcpy(row + 2 * index, &v, sizeof v);
}
}  // namespace detail

inline void GetRGB24Pixel(const void* data, std::int32_t x, std::int32_t y, std::uint16_t& red,
                          std::uint16_t& green, std::uint16_t& blue, std::int32_t stride) {
    const std::uint8_t* p = detail::HostByteRow(data, y, stride) + std::ptrdiff_t{3} * x;
    red = p[0];
    green = p[1];
    blue = p[2];
}

inline void SetRGB24Pixel(void* data, std::int32_t x, std::int32_t y, std::uint16_t red,
                          std::uint16_t green, std::uint16_t blue, std::int32_t stride) {
    auto* p =
        const_cast<std::uint8_t*>(detail::HostByteRow(data, y, stride)) + std::ptrdiff_t{3} * x;
    p[0] = static_cast<std::uint8_t>(red);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(blue);
}

inline void GetRGB48Pixel(const void* data, std::int32_t x, std::int32_t y, std::uint16_t& red,
                          std::uint16_t& green, std::uint16_t& blue, std::int32_t stride) {
    const std::uint8_t* row = detail::HostByteRow(data, y, stride);
    red = detail::LoadWord(row, std::ptrdiff_t{3} * x);
    green = detail::LoadWord(row, std::ptrdiff_t{3} * x + 1);
    blue = detail::LoadWord(row, std::ptrdiff_t{3} * x + 2);
}

inline void SetRGB48Pixel(void* data, std::int32_t x, std::int32_t y, std::uint16_t red,
                          std::uint16_t green, std::uint16_t blue, std::int32_t stride) {
    auto* row = const_cast<std::uint8_t*>(detail::HostByteRow(data, y, stride));
    detail::StoreWord(row, std::ptrdiff_t{3} * x, red);
    detail::StoreWord(row, std::ptrdiff_t{3} * x + 1, green);
    detail::StoreWord(row, std::ptrdiff_t{3} * x + 2, blue);
}

inline void GetGray8Pixel(const void* data, std::int32_t x, std::int32_t y, std::uint16_t& red,
                          std::uint16_t& green, std::uint16_t& blue, std::int32_t stride) {
    red = green = blue = detail::HostByteRow(data, y, stride)[x];
}

inline void SetGray8Pixel(void* data, std::int32_t x, std::int32_t y, std::uint16_t red,
                          std::uint16_t /*green*/, std::uint16_t /*blue*/, std::int32_t stride) {
    const_cast<std::uint8_t*>(detail::HostByteRow(data, y, stride))[x] =
        static_cast<std::uint8_t>(red);
}

inline void GetGray16Pixel(const void* data, std::int32_t x, std::int32_t y, std::uint16_t& red,
                           std::uint16_t& green, std::uint16_t& blue, std::int32_t stride) {
    red = green = blue = detail::LoadWord(detail::HostByteRow(data, y, stride), x);
}

inline void SetGray16Pixel(void* data, std::int32_t x, std::int32_t y, std::uint16_t red,
                           std::uint16_t /*green*/, std::uint16_t /*blue*/, std::int32_t stride) {
    detail::StoreWord(const_cast<std::uint8_t*>(detail::HostByteRow(data, y, stride)), x, red);
}

}  // namespace corvex::image
