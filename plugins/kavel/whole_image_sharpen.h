// The whole-image wavelet sharpen job of the command-line tool: a pre-calculation and a
// final recombination on the engine's whole-image planes, with one progress scale for both.
//
// Every level is blurred from the whole level before it, row after row and then column
// after column, because the running sums carry their rounding along whole rows and columns;
// so the job needs the engine's eight planes.
#pragma once

#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/kavel/kavel_engine.h"

namespace corvex::kavel {

// Sharpens `source` in place, giving the pixels of KavelEngine::CalculateWavelets followed by
// a final DoProcessing. Posts kMsgProgress rising from 0 to 100 (the pre-calculation as the
// first half, the recombination's rows as the second), then kMsgProcessingDone. Returns false
// when the sink asks to stop, with `source` untouched if the recombination had not begun.
// Throws std::bad_alloc when `source` has no planes or the engine's planes cannot be had.
bool SharpenWholeImage(image::TDataContainerRGB& source, const KavelSettings& settings,
                       JobSink& sink);

}  // namespace corvex::kavel
