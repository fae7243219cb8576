/*
 * Builds RGB containers from the host image and writes them back, converting from the host's
 * sample format with CopyAndConvertFromImage and to it with CopyAndConvertToImage. Reading and
 * writing both cover the full image rectangle, from (0, 0) to the last column and row.
 */
#include "plugins/tessel/host_container.h"

#include <new>

#include "plugins/tessel/preview_section.h"

namespace corvex::tessel {

std::unique_ptr<image::TDataContainerRGB> NewContainer(std::int32_t width, std::int32_t height) {
    auto container = std::make_unique<image::TDataContainerRGB>(width, height);
    // An invalid container counts as out of memory only when samples were asked for; a 0 x N
    // request returns the empty container without throwing.
    if (!container->IsValid() && width > 0 && height > 0) throw std::bad_alloc();
    return container;
}

std::unique_ptr<image::TDataContainerRGB> ReadHost(const host::HostImage& image) {
    auto container = NewContainer(image.PS_Width, image.PS_Height);
    container->CopyAndConvertFromImage(image.inData, 0, 0, image.PS_Width - 1, image.PS_Height - 1,
                                       image.PS_Width, image.PS_Height, image.BPP, image.Stride);
    return container;
}

void WriteHost(const image::TDataContainerRGB& data, const host::HostImage& image) {
    data.CopyAndConvertToImage(image.outData, 0, 0, data.Width() - 1, data.Height() - 1,
                               image.PS_Width, image.PS_Height, image.BPP, image.OutputStride());
}

std::unique_ptr<image::TDataContainerRGB> PreviewSection(const image::TDataContainerRGB& whole,
                                                         std::int32_t left, std::int32_t top) {
    auto section =
        NewContainer(PreviewSectionSize(whole.Width()), PreviewSectionSize(whole.Height()));
    CopyPreviewSection(whole, left, top, *section);
    return section;
}

}  // namespace corvex::tessel
