// The whole-image wavelet sharpen job of the command-line tool, streamed down the image.
//
// It gives the pixels of KavelEngine::CalculateWavelets followed by a final DoProcessing, bit
// for bit, without the engine's whole-image level planes: the luminance is one whole plane,
// and each of the five levels flows down the image in a ring of rows. A level's rows come from
// the row means of the level before and running column sums that are carried from one step
// to the next, so every sum keeps the rounding it carries down its whole column. Each step
// makes about 64 more luminance rows available; each level then follows two rows behind the
// one before, and the rows all five levels have reached are rebuilt in place.
#pragma once

#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/kavel/kavel_engine.h"

namespace corvex::kavel {

// Sharpens `source` in place. Posts kMsgProgress with the percentage of rows rebuilt, at most
// once per ten per cent, then 100 and kMsgProcessingDone. Returns false when the sink asks to
// stop (checked before the start and between steps), with `source` partly rebuilt. Throws
// std::bad_alloc when `source` has no planes or the luminance plane or the rows cannot be had.
bool SharpenWholeImage(image::TDataContainerRGB& source, const KavelSettings& settings,
                       JobSink& sink);

}  // namespace corvex::kavel
