// The two jobs of the Simple Deconvolution filter on a host image: the whole image (what OK
// does) and the preview of a section. The dialog's worker and the command-line tool call
// these same functions, so a setting gives the same pixels in both.
#pragma once

#include <cstdint>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/job_sink.h"
#include "image/rect.h"
#include "plugins/halden/sd_deconvolution.h"

namespace corvex::halden {

// A preview always processes kPreviewSize x kPreviewSize samples, the section at its
// origin and black beyond the section.
using image::kPreviewSize;

// A rectangle of the host image; Right and Bottom are exclusive.
using ImageSection = image::Rect;

// Reads the host input (linear light when settings.LinearColorSpace), runs the engine on the
// whole image and, when it completes, writes the result into the host output buffer with the
// output row stride (through linear light likewise). The completion message 0x8022 reaches
// `sink` only after the output is written. A cancelled or failed run leaves the output buffer
// untouched. Returns true when it completed, false when it was asked to stop; a failure
// throws (std::bad_alloc for memory, std::invalid_argument for unusable host data).
bool RunSimpleDeconvolution(const host::HostImage& image, const SDDeconvolutionSettings& settings,
                            JobSink& sink);

// Runs the engine on `section` of the host input (clipped to the image and to 500 x 500) and
// leaves a 500 x 500 picture in `*bitmap` before 0x8024 reaches `sink`.
// Returns and throws as RunSimpleDeconvolution does.
bool RunSimpleDeconvolutionPreview(const host::HostImage& image, ImageSection section,
                                   const SDDeconvolutionSettings& settings, JobSink& sink,
                                   image::Bitmap24* bitmap);

}  // namespace corvex::halden
