// The blur kernels of the deconvolution deblur filter, built as planes for the solvers.
//
// A kernel plane of W x H holds at sample (x, y) the kernel value at offset (x, y) from the
// kernel's centre, offsets taken modulo W and H (negative offsets wrap to the far end), and
// its samples sum to 1: multiplying its spectrum with a plane's convolves circularly.
// Angles are degrees counter-clockwise from the x axis as seen on screen (y points down).
#pragma once

#include <cstdint>

namespace corvex::morrow {

// The elliptical generalised Gaussian exp(-(r ^ kurtosis)) at pixel (x, y) for a kernel
// centred on (cx, cy): r is 1 on the ellipse with semi-axes 1.5 * sigma along the angle
// and 1.5 * sigma * aspect_ratio across it. The centre is rotated in double, each sample
// with the float sine and cosine; at a rotated centre r can then be a rounding above 0,
// which a small kurtosis makes visible. An aspect ratio of exactly 0 counts as 0.01.
class GeneralisedGaussian {
  public:
    GeneralisedGaussian(float sigma, float aspect_ratio, float rotation, float kurtosis,
                        float cx, float cy);
    float Value(std::int32_t x, std::int32_t y) const;
    // A distance from the centre beyond which every value is exactly 0 (it underflows).
    double ZeroBeyond() const;

  private:
    float sn_, cs_, u0_, v0_, s_, aspect_, kurtosis_;
};

// x raised to `exponent` as the 32-bit power function: 1 for exponent 0, 0 for x = 0 and a
// positive exponent, repeated multiplication for whole exponents, else exp(exponent ln x).
float Power32(float x, float exponent);

// Writes the parametric kernel into `kernel` (width x height samples).
void CreateParametricPSF(float* kernel, std::int32_t width, std::int32_t height, float sigma,
                         float aspect_ratio, float rotation, float kurtosis);

// Writes the motion-blur kernel into `kernel`: an anti-aliased line of `length` (truncated
// to whole samples, plus 0.1 at each end) through the centre at `angle`. A line longer
// than the plane is cut at the plane's edges; nothing outside the plane counts.
void CreateMotionBlurPSF(float* kernel, std::int32_t width, std::int32_t height, float length,
                         float angle);

}  // namespace corvex::morrow
