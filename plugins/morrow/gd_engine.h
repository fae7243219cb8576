// The deconvolution deblur engine: one run over an RGB image of values 0..1.
//
// The run restores the luminance (target GD_LUMINANCE; the colour differences pass through
// and only the luminance is taken to linear light) or the red, green and blue planes one
// after the other (GD_RGB, each restored from its own input). Each plane is extended with
// periodic borders, a kernel is built at the extended size, a solver runs, ringing is
// optionally suppressed, and the image area is written back, clamped to 0..1 (a
// not-a-number value becomes 0).
//
// Reports go through the sink: kIterationDone per solver iteration (per plane in RGB
// mode), then kPreviewRunDone (the picture is in *preview_bitmap) or kFinalRunDone (the
// result is in `data`). A run asked to stop returns kCancelled within one iteration and
// posts no completion message; `data` is then unspecified and must not be delivered.
// A run that cannot get its memory throws std::bad_alloc.
#pragma once

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/morrow/gd_types.h"

namespace corvex::morrow {

enum class GDRunResult { kCompleted, kCancelled };

GDRunResult RunGeneralDeconvolution(image::TDataContainerRGB& data, const GDSettings& settings,
                                    bool preview, JobSink& sink,
                                    image::Bitmap24* preview_bitmap);

// The picture of `data`: each channel held to 0..1, scaled by 255 and rounded half to even.
image::Bitmap24 MakePreviewBitmap(const image::TDataContainerRGB& data);

}  // namespace corvex::morrow
