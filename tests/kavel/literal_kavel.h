// A plain, single-threaded rendering of the wavelet sharpen engine, written straight from its
// definition: the levels by TBlurDataContainer::BoxBlur (running sums, one row or column at
// a time), the recombination pixel by pixel with accessors. The tests and the benchmark
// compare the engine with it.
#pragma once

#include <array>
#include <memory>

#include "image/data_container.h"
#include "image/data_container_rgb.h"
#include "plugins/kavel/blur_data_container.h"
#include "plugins/kavel/kavel_engine.h"

namespace corvex::kavel::literal {

struct Planes {
    std::unique_ptr<TBlurDataContainer> y;
    std::unique_ptr<image::TDataContainer> u;
    std::unique_ptr<image::TDataContainer> v;
    std::array<std::unique_ptr<TBlurDataContainer>, kLayerCount> level;
};

// Luminance, chrominance and the five levels of `source`, level k a copy of level k - 1
// (the luminance for k = 1) blurred with BoxBlur(1).
Planes CalculateWavelets(const image::TDataContainerRGB& source);

// The recombination of every pixel into `dest` (the planes' size), clamped to [0, 1].
void DoProcessing(const Planes& planes, const KavelSettings& settings,
                  image::TDataContainerRGB& dest);

// The pixel rebuilt from a luminance and chrominance, each channel clamped to [0, 1].
image::TRGB96Pixel Rebuild(float y, float u, float v);

}  // namespace corvex::kavel::literal
