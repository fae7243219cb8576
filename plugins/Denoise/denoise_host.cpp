#include "plugins/Denoise/denoise_host.h"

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
    const std::int32_t stride = image.OutStride != 0 ? image.OutStride : image.Stride;
    container.CopyAndConvertToImage(image.outData, 0, 0, container.Width() - 1,
                                    container.Height() - 1, image.PS_Width, image.PS_Height,
                                    image.BPP, stride);
}

bool RunDenoiseOnHost(const host::HostImage& image, const DenoiseSettings& settings,
                      JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> container = ContainerFromHost(image);
    if (!DenoiseWholeImage(*container, settings, sink)) return false;
    WriteContainerToHost(*container, image);
    return true;
}

image::Bitmap24 MakeDenoisePreview(const host::HostImage& image, PreviewArea area,
                                   const DenoiseSettings& settings, JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> container = ContainerFromHost(image);
    return DenoisePreview(*container, area, settings, sink);
}

}  // namespace corvex::denoise
