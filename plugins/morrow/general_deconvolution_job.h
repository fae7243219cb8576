// The two jobs of the deconvolution deblur filter on a host image: the whole image (what OK
// does) and the preview of a section. The dialog and the command-line tool call these same
// functions, so a setting gives the same pixels in both.
#pragma once

#include <cstdint>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/job_sink.h"
#include "plugins/morrow/gd_engine.h"

namespace corvex::morrow {

// Side of the square preview run: the section at its origin, black beyond it.
inline constexpr std::int32_t kPreviewSize = 500;

// A rectangle of the host image; Right and Bottom are exclusive.
struct ImageSection {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Runs the engine on the whole host input and, when it completes, writes the result into the
// host output buffer (output row stride) before kFinalRunDone reaches `sink`. A cancelled run
// leaves the output untouched. Throws std::bad_alloc when memory runs out (output untouched)
// and std::invalid_argument for an image description it cannot read.
GDRunResult RunGeneralDeconvolutionJob(const host::HostImage& image, const GDSettings& settings,
                                       JobSink& sink);

// Runs the engine on `section` of the host input (clipped to the image and to 500 x 500) and
// leaves a 500 x 500 picture in `*bitmap` before kPreviewRunDone reaches `sink`.
GDRunResult RunGeneralDeconvolutionPreview(const host::HostImage& image, ImageSection section,
                                           const GDSettings& settings, JobSink& sink,
                                           image::Bitmap24* bitmap);

}  // namespace corvex::morrow
