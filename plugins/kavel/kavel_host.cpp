#include "plugins/kavel/kavel_host.h"

#include <memory>
#include <new>

#include "image/data_container_rgb.h"
#include "plugins/kavel/banded_sharpen.h"
#include "plugins/tessel/preview_section.h"

namespace corvex::kavel {
namespace {

std::unique_ptr<image::TDataContainerRGB> NewContainer(std::int32_t width, std::int32_t height) {
    auto container = std::make_unique<image::TDataContainerRGB>(width, height);
    if (!container->IsValid() && width > 0 && height > 0) throw std::bad_alloc();
    return container;
}

std::unique_ptr<image::TDataContainerRGB> ReadHost(const host::HostImage& image) {
    auto container = NewContainer(image.PS_Width, image.PS_Height);
    container->CopyAndConvertFromImage(image.inData, 0, 0, image.PS_Width - 1, image.PS_Height - 1,
                                       image.PS_Width, image.PS_Height, image.BPP, image.Stride);
    return container;
}

}  // namespace

bool RunWaveletSharpen(const host::HostImage& image, const KavelSettings& settings, JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> data = ReadHost(image);
    if (!SharpenInBands(*data, settings, sink)) return false;
    const std::int32_t stride = image.OutStride != 0 ? image.OutStride : image.Stride;
    data->CopyAndConvertToImage(image.outData, 0, 0, data->Width() - 1, data->Height() - 1,
                                image.PS_Width, image.PS_Height, image.BPP, stride);
    return true;
}

image::Bitmap24 WaveletSharpenPreview(const host::HostImage& image, std::int32_t left,
                                      std::int32_t top, const KavelSettings& settings,
                                      JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> whole = ReadHost(image);
    const std::unique_ptr<image::TDataContainerRGB> section = NewContainer(
        tessel::PreviewSectionSize(whole->Width()), tessel::PreviewSectionSize(whole->Height()));
    tessel::CopyPreviewSection(*whole, left, top, *section);
    KavelEngine engine;
    image::Bitmap24 bitmap;
    if (!engine.CalculateWavelets(*section, sink) ||
        !engine.DoProcessing(*section, settings, true, sink, &bitmap)) {
        return {};
    }
    return bitmap;
}

}  // namespace corvex::kavel
