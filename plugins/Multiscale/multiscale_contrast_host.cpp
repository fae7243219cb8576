/*
 * Runs the filter without the dialog's worker, each call with its own engine. The final run reads
 * the whole host image, pre-calculates the planes and recombines them in place before writing
 * back. The preview cuts a section at left and top and recombines it into a picture. A failed
 * stage returns false or an empty picture.
 */
#include "plugins/Multiscale/multiscale_contrast_host.h"

#include <memory>

#include "image/data_container_rgb.h"
#include "plugins/Multiscale/multiscale_contrast_engine.h"
#include "plugins/tessel/host_container.h"

namespace corvex::multiscale_contrast {
bool RunMultiscaleContrast(const host::HostImage& image,
                           const TMultiscaleContrastSettings& settings, JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> data = tessel::ReadHost(image);
    MultiscaleContrastEngine engine;
    if (!engine.CalculateWavelets(*data, sink)) return false;
    if (!engine.DoProcessing(*data, settings, false, sink, nullptr)) return false;
    // Reached only when both stages succeed, so a failure leaves the host image as it was.
    tessel::WriteHost(*data, image);
    return true;
}

image::Bitmap24 MultiscaleContrastPreview(const host::HostImage& image, std::int32_t left,
                                          std::int32_t top,
                                          const TMultiscaleContrastSettings& settings,
                                          JobSink& sink) {
    const std::unique_ptr<image::TDataContainerRGB> whole = tessel::ReadHost(image);
    const std::unique_ptr<image::TDataContainerRGB> section =
        tessel::PreviewSection(*whole, left, top);
    MultiscaleContrastEngine engine;
    image::Bitmap24 bitmap;
    if (!engine.CalculateWavelets(*section, sink) ||
        !engine.DoProcessing(*section, settings, true, sink, &bitmap)) {
        return {};
    }
    return bitmap;
}

}  // namespace corvex::multiscale_contrast
