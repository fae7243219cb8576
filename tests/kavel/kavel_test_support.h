// Helpers of the wavelet sharpen tests: those of the multiscale sharpen tests (a sink that
// records reports and can ask to stop after a number of questions, random and filled
// containers) and random planes.
#pragma once

#include <cstdint>
#include <random>

#include "image/data_container.h"
#include "tests/tessel/tessel_test_support.h"

namespace corvex::kavel::testing {

using tessel::testing::CopyContainer;
using tessel::testing::Fill;
using tessel::testing::Randomize;
using tessel::testing::RecordingSink;

inline void Randomize(image::TDataContainer& plane, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (std::size_t i = 0; i < plane.SampleCount(); ++i) plane.ImageDataPtr()[i] = value(rng);
}

}  // namespace corvex::kavel::testing
