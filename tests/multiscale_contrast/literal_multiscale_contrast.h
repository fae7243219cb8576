// A plain, single-threaded rendering of the multiscale contrast engine, written straight
// from its definition: one column or row at a time, weights computed afresh for every
// sample of every iteration, no reordering, fusion or vectorisation.
#pragma once

#include <cstdint>

#include "image/data_container_rgb.h"
#include "plugins/Multiscale/processing_type.h"
#include "tests/tessel/literal_multiscale.h"

namespace corvex::multiscale_contrast::literal {

using tessel::literal::Plane;

struct EdgeMap {
    Plane e;
    float edge_max = 0.0f;
};
EdgeMap BuildEdgeMap(const Plane& y);

Plane SmoothEdgePreserving(const Plane& g, float sigma, float lambda, std::int32_t iterations,
                           float factor);

struct Planes {
    Plane y, u, v, layer1, layer3, layer5;
    EdgeMap edges;
};
Planes CalculateWavelets(const image::TDataContainerRGB& source);

// The final recombination into `dest` (the source's size).
void DoProcessing(const Planes& planes, const TMultiscaleContrastSettings& settings,
                  image::TDataContainerRGB& dest);

}  // namespace corvex::multiscale_contrast::literal
