// The RGB <-> YUV matrices and the power-2.2 linear-light curve, per pixel.
//
// Products and sums are evaluated in double, left to right as written, and each result is
// kept as a float; callers that need bit-identical results (every conversion of an image
// into and out of TDataContainerYUV) go through these functions.
#pragma once

#include <cmath>

#include "image/data_container_yuv.h"
#include "platform/portable_elementary.h"

namespace corvex::image {

// The three rows of the forward matrix, each kept as a float.
inline float RgbLuma(double r, double g, double b) {
    return static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
}
inline float RgbChromaU(double r, double g, double b) {
    return static_cast<float>(-0.147 * r - 0.289 * g + 0.436 * b);
}
inline float RgbChromaV(double r, double g, double b) {
    return static_cast<float>(0.615 * r - 0.515 * g - 0.1 * b);
}

inline TYUV96Pixel RgbToYuv(float red, float green, float blue) {
    const double r = red, g = green, b = blue;
    return {RgbLuma(r, g, b), RgbChromaU(r, g, b), RgbChromaV(r, g, b)};
}

// The three rows of the inverse matrix in double, before any rounding to float.
inline double YuvRed(float y, float v) { return double{y} + 1.14 * v; }
inline double YuvGreen(float y, float u, float v) { return double{y} - 0.395 * u - 0.581 * v; }
inline double YuvBlue(float y, float u) { return double{y} + 2.032 * u; }
inline double YuvRed(const TYUV96Pixel& p) { return YuvRed(p.y, p.v); }
inline double YuvGreen(const TYUV96Pixel& p) { return YuvGreen(p.y, p.u, p.v); }
inline double YuvBlue(const TYUV96Pixel& p) { return YuvBlue(p.y, p.u); }

// Exponent of the way back from linear light: 1 / 2.2 as a double.
inline constexpr double kInverseLinearGamma = 1.0 / 2.2;

// A linear channel back to gamma-encoded: the power 1/2.2 for 0 and above; a negative
// channel (possible after sharpening near black) is left as it is.
inline float FromLinear(float channel) {
    return channel >= 0.0f
               ? static_cast<float>(PortablePow(static_cast<double>(channel), kInverseLinearGamma))
               : channel;
}

}  // namespace corvex::image
