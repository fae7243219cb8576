// Moving a host's image into and out of the RGB container the multiscale engines work on.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host_image.h"
#include "image/data_container_rgb.h"

namespace corvex::tessel {

// A container of the given size; throws std::bad_alloc when its planes cannot be had.
std::unique_ptr<image::TDataContainerRGB> NewContainer(std::int32_t width, std::int32_t height);

// The host's whole input image as a container.
std::unique_ptr<image::TDataContainerRGB> ReadHost(const host::HostImage& image);

// Writes `data` into the host's output buffer, in the host's sample format.
void WriteHost(const image::TDataContainerRGB& data, const host::HostImage& image);

// The preview section of `whole` from (left, top) on, in a container of its own.
std::unique_ptr<image::TDataContainerRGB> PreviewSection(const image::TDataContainerRGB& whole,
                                                         std::int32_t left, std::int32_t top);

}  // namespace corvex::tessel
