/*
 * Connects host images to the wavelet sharpen. A full run reads the host into an RGB container,
 * sharpens it by streaming and writes it back. A preview reads the whole image, cuts out a section
 * and runs the engine's pre-calculation and recombination on that section alone.
 */
#include "plugins/kavel/kavel_host.h"

#include <memory>

#include "image/data_container_rgb.h"
#include "plugins/kavel/whole_image_sharpen.h"
#include "plugins/tessel/host_container.h"

namespace corvex::kavel {
bool RunWaveletSharpen(const host::HostImage& image, const KavelSettings& settings, JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> data = tessel::ReadHost(image);
    // Returning before WriteHost leaves the host output as it was.
    if (!SharpenWholeImage(*data, settings, sink)) return false;
    tessel::WriteHost(*data, image);
    return true;
}

image::Bitmap24 WaveletSharpenPreview(const host::HostImage& image, std::int32_t left,
                                      std::int32_t top, const KavelSettings& settings,
                                      JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> whole = tessel::ReadHost(image);
    const std::unique_ptr<image::TDataContainerRGB> section =
        tessel::PreviewSection(*whole, left, top);
    KavelEngine engine;
    image::Bitmap24 bitmap;
    // DoProcessing runs only after a successful pre-calculation; true asks it to draw into bitmap.
    if (!engine.CalculateWavelets(*section, sink) ||
        !engine.DoProcessing(*section, settings, true, sink, &bitmap)) {
        return {};
    }
    return bitmap;
}

}  // namespace corvex::kavel
