#include "plugins/Denoise/denoise_host.h"

#include <algorithm>
#include <new>

namespace corvex::denoise {

std::unique_ptr<image::TDataContainerRGB> ContainerFromHost(const host::HostImage& image) {
    auto container = std::make_unique<image::TDataContainerRGB>(image.PS_Width, image.PS_Height);
    if (!container->IsValid()) throw std::bad_alloc();
    container->CopyAndConvertFromImage(image.inData, 0, 0, image.PS_Width - 1, image.PS_Height - 1,
                                       image.PS_Width, image.PS_Height, image.BPP, image.Stride);
    return container;
}

void WriteContainerToHost(const image::TDataContainerRGB& container, const host::HostImage& image) {
    container.CopyAndConvertToImage(image.outData, 0, 0, container.Width() - 1,
                                    container.Height() - 1, image.PS_Width, image.PS_Height,
                                    image.BPP, image.OutputStride());
}

bool RunDenoiseOnHost(const host::HostImage& image, const DenoiseSettings& settings,
                      JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> container = ContainerFromHost(image);
    if (!DenoiseWholeImage(*container, settings, sink)) return false;
    WriteContainerToHost(*container, image);
    return true;
}

std::unique_ptr<image::TDataContainerRGB> ContainerFromHost(const host::HostImage& image,
                                                            PreviewArea area) {
    const std::int32_t width = area.Right - area.Left;
    const std::int32_t height = area.Bottom - area.Top;
    // An empty area still gets one (black) sample: a container of nothing would be
    // reported as an allocation failure.
    auto container =
        std::make_unique<image::TDataContainerRGB>(std::max(width, 1), std::max(height, 1));
    if (!container->IsValid()) throw std::bad_alloc();
    if (width > 0 && height > 0) {
        container->CopyAndConvertFromImage(image.inData, area.Left, area.Top, area.Right - 1,
                                           area.Bottom - 1, image.PS_Width, image.PS_Height,
                                           image.BPP, image.Stride);
    }
    return container;
}

image::Bitmap24 MakeDenoisePreview(const host::HostImage& image, PreviewArea area,
                                   const DenoiseSettings& settings, JobSink& sink) {
    area.Left = std::clamp(area.Left, 0, image.PS_Width);
    area.Top = std::clamp(area.Top, 0, image.PS_Height);
    area.Right = std::clamp(area.Right, area.Left, image.PS_Width);
    area.Bottom = std::clamp(area.Bottom, area.Top, image.PS_Height);
    // The preview's patches never reach outside its section and the conversion is per
    // pixel, so converting the section alone gives the same picture, without the 12 bytes
    // per pixel of the whole image in float planes.
    const std::unique_ptr<image::TDataContainerRGB> section = ContainerFromHost(image, area);
    return DenoisePreview(*section, {0, 0, area.Right - area.Left, area.Bottom - area.Top},
                          settings, sink);
}

}  // namespace corvex::denoise
