// A plain, single-threaded rendering of the blur and of the five deconvolution methods,
// written straight from their definitions with no reordering, fusion or vectorisation. The
// tests compare the engine with it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plugins/halden/sd_deconvolution.h"

namespace corvex::halden::literal {

struct Plane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> v;

    Plane() = default;
    Plane(std::int32_t w, std::int32_t h, float fill = 0.0f)
        : width(w), height(h), v(static_cast<std::size_t>(w) * h, fill) {}
    float& at(std::int32_t x, std::int32_t y) { return v[static_cast<std::size_t>(y) * width + x]; }
    float at(std::int32_t x, std::int32_t y) const {
        return v[static_cast<std::size_t>(y) * width + x];
    }
};

struct Kernel {
    std::array<float, 128> k{};
    float sum = 0.0f;
};

Kernel BuildKernel(math::TPSFType type, float w);
void ConvolveRow(std::int32_t row, const Kernel& kernel, const Plane& src, Plane& dst);
void ConvolveColumn(std::int32_t column, const Kernel& kernel, const Plane& src, Plane& dst);
// All rows into a scratch plane, then all columns into `dst` (which may be `src`).
void Blur(const Kernel& kernel, const Plane& src, Plane& dst);

// Per-pixel records of the image: luminance and colour differences.
struct Yuv {
    Plane y, u, v;
};

// Runs one method; `observed` is updated where the method rewrites the observed luminance.
// Returns the result plane (before any clamping of the full run's output) and counts the
// iteration reports.
Plane Run(Yuv& observed, const SDDeconvolutionSettings& settings, int* iteration_reports);

}  // namespace corvex::halden::literal
