// The separable blur kernels of the deconvolution sharpen filter.
//
// A kernel is 25 symmetric taps for the offsets d = -12..+12, stored in entries 0..24 of a
// 128-entry array (entry i holds offset i - 12; entries 25..127 stay 0). The weights are not
// normalised: the blur divides by their sum, which is accumulated in 32-bit floats in index
// order, exactly as the blur passes expect it.
#pragma once

#include <array>
#include <cstdint>

#include "image/data_container.h"

namespace corvex::math {

// Kernel shapes. The ordinal values are fixed; only GAUSSIAN, EXPONENTIAL, LORENTZIAN and
// CAUCHY are built here, every other value gives an all-zero kernel.
enum class TPSFType : std::uint8_t {
    PSF_GAUSSIAN = 0,
    PSF_EXPONENTIAL = 1,
    PSF_LORENTZIAN = 2,
    PSF_MOFFAT = 3,
    PSF_OUTOFFOCUS = 4,
    PSF_AUTOMATIC = 5,
    PSF_SCRIPT = 6,
    PSF_MOTION = 7,
    PSF_CAUCHY = 8,
};

using TPSF1DKernel = std::array<float, 128>;

inline constexpr int kKernelRadius = 12;
inline constexpr int kKernelTaps = 2 * kKernelRadius + 1;

struct BlurKernel {
    TPSF1DKernel Kernel{};
    float KernelSum = 0.0f;  // 32-bit running sum of the 25 weights, in index order

    // True when the blur can divide by the sum: every weight finite and the sum finite and
    // not 0. A curve width of 0 gives NaN weights and is unusable.
    bool Usable() const;
};

// Weights for curve width w (any sign; the shapes are even in w), each computed in double
// precision and stored as a float:
//   Gaussian     exp(-d^2 / (2 w^2))
//   Exponential  exp(-|d| / w^2)
//   Lorentzian   1 / (1 + d^4 / w^2)
//   Cauchy       1 / (1 + d^2 / w^2)
BlurKernel BuildKernel(TPSFType type, float curve_width);

// Blurs row `row` of `source` horizontally into the same row of `dest` (rows blurred with
// edge samples repeated, the sum of products divided by the kernel sum). Both planes must
// have the same size. ConvolveColumn does the same down column `column`.
void ConvolveRow(std::int32_t row, const BlurKernel& kernel, const image::TDataContainer& source,
                 image::TDataContainer& dest);
void ConvolveColumn(std::int32_t column, const BlurKernel& kernel,
                    const image::TDataContainer& source, image::TDataContainer& dest);

}  // namespace corvex::math
