// A plain, single-threaded rendering of the multiscale sharpen engine, written straight from
// its definition: per-pixel accessors, one row or column at a time, no reordering, fusion
// or vectorisation. The tests compare the engine with it.
#pragma once

#include <cstdint>

#include "image/data_container_rgb.h"
#include "plugins/tessel/tessel_engine.h"
#include "tests/tessel/literal_multiscale.h"

namespace corvex::tessel::literal {

struct Layers {
    Plane y;
    Plane layer[kLayerCount];
};

// The luminance of `source` and the five cascaded layers for `filter`.
Layers CalculateWavelets(const image::TDataContainerRGB& source, TTSLFilter filter);

// The recombination of every pixel of `source` (luminance read from its pixels) into `dest`
// (same size), clamped to [0, 1].
void DoProcessing(const image::TDataContainerRGB& source, const Layers& layers,
                  const TTSLSettings& settings, image::TDataContainerRGB& dest);

}  // namespace corvex::tessel::literal
