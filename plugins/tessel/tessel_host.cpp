/*
 * Runs Multiscale Sharpen without the dialog, with a fresh TesselEngine for each call: a
 * pre-calculation of the layers, then a recombination. RunMultiscaleSharpen recombines the whole
 * image in place and writes it back to the host only when both steps return true.
 * MultiscaleSharpenPreview works on a preview section only and returns an empty bitmap when either
 * step stops.
 */
#include "plugins/tessel/tessel_host.h"

#include <memory>

#include "image/data_container_rgb.h"
#include "plugins/tessel/host_container.h"

namespace corvex::tessel {
bool RunMultiscaleSharpen(const host::HostImage& image, const TTSLSettings& settings,
                          JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> data = ReadHost(image);
    TesselEngine engine;
    // When the sink asks to stop during the pre-calculation, nothing has been written to the host
    // yet and the image stays as it is.
    if (!engine.CalculateWavelets(*data, settings.Filter, sink)) return false;
    // Final mode writes the result into `data` itself, so no preview bitmap is needed and null is
    // passed.
    if (!engine.DoProcessing(*data, settings, false, sink, nullptr)) return false;
    WriteHost(*data, image);
    return true;
}

image::Bitmap24 MultiscaleSharpenPreview(const host::HostImage& image, std::int32_t left,
                                         std::int32_t top, const TTSLSettings& settings,
                                         JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> whole = ReadHost(image);
    const std::unique_ptr<image::TDataContainerRGB> section = PreviewSection(*whole, left, top);
    TesselEngine engine;
    image::Bitmap24 bitmap;
    // The recombination runs only when the layers are ready, because || stops at the first
    // failure.
    if (!engine.CalculateWavelets(*section, settings.Filter, sink) ||
        !engine.DoProcessing(*section, settings, true, sink, &bitmap)) {
        return {};
    }
    return bitmap;
}

}  // namespace corvex::tessel
