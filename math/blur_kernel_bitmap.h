// Grey pictures of the blur kernel shapes, for the kernel thumbnail of the deconvolution
// sharpen dialog. The centre is (width / 2, height / 2) in integer division; pixel (j, i)
// gets grey level round(v * 255) (halves to even) in all three colour bytes.
//
// The pictures are the shapes' own two-dimensional formulas, not the separable kernel of
// BuildKernel, and the Cauchy picture is drawn with the Lorentzian picture formula (in
// float precision), so both look alike.
//
// Each returns nothing when the width and height are not positive or a value is not finite
// (a curve width of 0, for example); the dialog then clears its picture.
#pragma once

#include <cstdint>
#include <optional>

#include "image/bitmap24.h"

namespace corvex::math {

// v = exp(-(dx^2 + dy^2) / (2 w^2)).
std::optional<image::Bitmap24> GaussianKernelBitmap(std::int32_t width, std::int32_t height,
                                                    float curve_width);
// v = float(exp(-|dy| / w^2) * exp(-|dx| / w^2)), v * 255 at most 255.
std::optional<image::Bitmap24> ExponentialKernelBitmap(std::int32_t width, std::int32_t height,
                                                       float curve_width);
// v = 1 / (((dx^2 + dy^2) / w)^2 + 1), v * 255 within 0..255.
std::optional<image::Bitmap24> LorentzianKernelBitmap(std::int32_t width, std::int32_t height,
                                                      float curve_width);
// The Lorentzian picture formula evaluated in floats.
std::optional<image::Bitmap24> CauchyKernelBitmap(std::int32_t width, std::int32_t height,
                                                  float curve_width);

}  // namespace corvex::math
