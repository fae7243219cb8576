// The denoise plug-in's work on the host's buffers, shared by the dialog and the
// command-line tool so that both produce the same pixels.
#pragma once

#include <memory>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/Denoise/denoise_engine.h"

namespace corvex::denoise {

// The host's input buffer read into a new RGB container (grey images into three equal
// planes). Throws std::bad_alloc when the container cannot be allocated.
std::unique_ptr<image::TDataContainerRGB> ContainerFromHost(const host::HostImage& image);

// Only `area` of the host's input (right and bottom exclusive, inside the image) read into a
// new container of the area's size, its top left corner at (0, 0); an empty area gives one
// black sample. Throws std::bad_alloc when the container cannot be allocated.
std::unique_ptr<image::TDataContainerRGB> ContainerFromHost(const host::HostImage& image,
                                                            PreviewArea area);

// The container written into the host's output buffer with the output row stride
// (OutStride, or Stride when the host gave none).
void WriteContainerToHost(const image::TDataContainerRGB& container, const host::HostImage& image);

// What the dialog's OK button does: read the input, run the whole-image job, write the
// output. Returns false, with nothing written, when a terminate request stopped the job.
bool RunDenoiseOnHost(const host::HostImage& image, const DenoiseSettings& settings, JobSink& sink);

// What the dialog's Preview button shows for `area` (right and bottom exclusive): the
// 500 by 500 bitmap; empty when stopped. Only the area of the input is read and converted.
image::Bitmap24 MakeDenoisePreview(const host::HostImage& image, PreviewArea area,
                                   const DenoiseSettings& settings, JobSink& sink);

}  // namespace corvex::denoise
