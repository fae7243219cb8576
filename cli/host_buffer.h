// The buffers a host editor would hand a plug-in for an image file, and the way back.
//
// 8-bit samples are used as they are. 16-bit file samples (0 to 65535) map onto the
// host's 16-bit scale (0 to 32768) as h = round(f * 32768 / 65535), and host values map
// back as f = min(65535, round(h * 65535 / 32768)), halves to even.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/image_file.h"
#include "host/host_image.h"

namespace corvex::cli {

std::uint16_t FileToHost16(std::uint16_t file_value);
std::uint16_t HostToFile16(std::uint16_t host_value);

// Owns an input and an output buffer in the host's layout (rows tightly packed) and the
// description pointing at them.
class HostBuffers {
  public:
    explicit HostBuffers(const FileImage& image);

    HostBuffers(const HostBuffers&) = delete;
    HostBuffers& operator=(const HostBuffers&) = delete;

    const host::HostImage& Image() const { return image_; }

    // The output buffer as a file image of the input's depth and channels.
    FileImage OutputImage() const;

  private:
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    host::HostImage image_;
    int channels_ = 0;
    int bits_ = 0;
};

}  // namespace corvex::cli
