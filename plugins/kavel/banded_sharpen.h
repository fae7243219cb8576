// The whole-image wavelet sharpen job in bands of rows, without whole-image level planes.
//
// The OK path of the command-line tool: it gives the same pixels, bit for bit, as
// KavelEngine::CalculateWavelets followed by a final DoProcessing, because every level sample
// is the same fused 3 x 3 mean of the level before (box_blur3.h), but it keeps only the
// luminance as a whole-image plane. A band of rows builds its five levels in scratch rows
// of its own, reaching five rows beyond it (one per level), and rebuilds its rows in place
// with the chrominance computed from them. Memory: one plane instead of eight; the image is
// read and written once more instead of eight times.
#pragma once

#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/kavel/kavel_engine.h"

namespace corvex::kavel {

// Sharpens `source` in place. Posts kMsgProgress with the percentage of rows done, in ten
// steps, then kMsgProcessingDone. Returns false when the sink asks to stop (checked before
// the start and between bands), with `source` partly rebuilt. Throws std::bad_alloc when
// `source` has no planes or the luminance plane or a band's scratch cannot be allocated.
bool SharpenInBands(image::TDataContainerRGB& source, const KavelSettings& settings, JobSink& sink);

}  // namespace corvex::kavel
