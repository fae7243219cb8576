/*
 * Stages a file image as the host-style input and output buffers that a filter job reads and
 * writes, and turns the output back into a file image. 16-bit samples are rescaled on the way in
 * from the file's 0 to 65535 to the host's 0 to 32768, and back on the way out; 8-bit samples pass
 * unchanged. The HostImage holds raw pointers into the object's own vectors, so it stays valid
 * only while that HostBuffers lives and its vectors keep their size.
 */
#include "cli/host_buffer.h"

#include <algorithm>
#include <cstring>

namespace corvex::cli {

std::uint16_t FileToHost16(std::uint16_t file_value) {
    // f * 32768 / 65535 never ends in exactly one half (65535 is odd), so adding one half
    // (in units of 1/131070) and truncating rounds to nearest.
    return static_cast<std::uint16_t>((std::uint64_t{file_value} * 65536u + 65535u) / 131070u);
}

std::uint16_t HostToFile16(std::uint16_t host_value) {
    const std::uint32_t product = std::uint32_t{host_value} * 65535u;
    std::uint32_t quotient = product >> 15;
    const std::uint32_t remainder = product & 32767u;
    // Rounds host * 65535 / 32768 to nearest, halves to even. For example, 1 gives 65535 >> 15 = 1
    // with remainder 32767, so the result is 2.
    if (remainder > 16384u || (remainder == 16384u && (quotient & 1u) != 0)) ++quotient;
    // Host values above 32768 would exceed the file range, so they are clamped to 65535.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(quotient, 65535u));
}

HostBuffers::HostBuffers(const FileImage& image) : channels_(image.channels), bits_(image.bits) {
    const std::size_t size = image.bytes.size();
    in_.resize(size);
    out_.assign(size, 0);
    if (bits_ == 16) {
        // memcpy sidesteps alignment and aliasing. A trailing odd byte is left at the zero that
        // resize gave it.
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, &image.bytes[i], 2);
            v = FileToHost16(v);
            std::memcpy(&in_[i], &v, 2);
        }
    } else {
        std::memcpy(in_.data(), image.bytes.data(), size);
    }
    image_.inData = in_.data();
    image_.outData = out_.data();
    image_.BPP = channels_ * bits_;
    image_.PS_Width = image.width;
    image_.PS_Height = image.height;
    image_.Stride = static_cast<std::int32_t>(image.RowBytes());
    // The output uses the input's layout row for row.
    image_.OutStride = image_.Stride;
    image_.ColorImage = channels_ == 3;
}

FileImage HostBuffers::OutputImage() const {
    FileImage image;
    image.width = image_.PS_Width;
    image.height = image_.PS_Height;
    image.channels = channels_;
    image.bits = bits_;
    image.bytes = out_;
    // The copy of out_ is converted in place, so the buffers themselves stay in host scale.
    if (bits_ == 16) {
        for (std::size_t i = 0; i + 1 < image.bytes.size(); i += 2) {
            std::uint16_t v;
            std::memcpy(&v, &image.bytes[i], 2);
            v = HostToFile16(v);
            std::memcpy(&image.bytes[i], &v, 2);
        }
    }
    return image;
}

}  // namespace corvex::cli
