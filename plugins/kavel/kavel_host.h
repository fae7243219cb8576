// The wavelet sharpen filter on a host image: what the dialog's OK does, and the preview it
// shows for a section. The command-line tool calls these; the dialog's worker runs the same
// engine calls on the same containers, so both give the same pixels.
#pragma once

#include <cstdint>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/job_sink.h"
#include "plugins/kavel/kavel_engine.h"

namespace corvex::kavel {

// Reads the host input, sharpens the whole image (a pre-calculation and a final
// recombination) and writes it into the host output buffer (OutStride, or Stride when none
// is given). Posts kMsgProgress rising from 0 to 100, then kMsgProcessingDone. Returns
// false, with the output untouched, when the sink asked to stop. Throws std::bad_alloc when the
// image or its planes do not fit in memory.
bool RunWaveletSharpen(const host::HostImage& image, const KavelSettings& settings, JobSink& sink);

// The preview of the section whose top-left corner is (left, top): the image area of at
// most 500 by 500 pixels from there, pre-calculated and recombined on its own. Empty when
// the sink asked to stop. Throws std::bad_alloc like RunWaveletSharpen.
image::Bitmap24 WaveletSharpenPreview(const host::HostImage& image, std::int32_t left,
                                      std::int32_t top, const KavelSettings& settings,
                                      JobSink& sink);

}  // namespace corvex::kavel
