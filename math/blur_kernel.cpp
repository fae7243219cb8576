/*
 * Builds the sampled weights of a one-dimensional blur shape and runs them along one row or one
 * column of a float plane. BuildKernel fills the 25 taps and their float sum. Usable tells whether
 * that sum can serve as a divisor. The two convolve functions turn the kernel into taps and hand
 * the arithmetic to the shared span routines.
 */
#include "math/blur_kernel.h"

#include <cmath>

#include "math/blur_separable.h"
#include "math/convolve_pass.h"
#include "platform/portable_elementary.h"

namespace corvex::math {

bool BlurKernel::Usable() const {
    for (int i = 0; i < kKernelTaps; ++i) {
        // A single NaN or infinite weight is enough to reject the kernel.
        if (!std::isfinite(Kernel[i])) return false;
    }
    return std::isfinite(KernelSum) && KernelSum != 0.0f;
}

BlurKernel BuildKernel(TPSFType type, float curve_width) {
    BlurKernel result;
    const double w = curve_width;
    for (int i = 0; i < kKernelTaps; ++i) {
        // d runs from -12 at i = 0 to +12 at i = 24; only these entries are written, so the rest
        // of the 128 stay 0.
        const double d = i - kKernelRadius;
        double weight = 0.0;
        switch (type) {
            case TPSFType::PSF_GAUSSIAN:
                weight = PortableExp(-(d * d) / (w * w * 2.0));
                break;
            case TPSFType::PSF_EXPONENTIAL:
                // w enters squared: exp((0 - |d| / w) / w).
                weight = PortableExp((0.0 - std::fabs(d) / w) / w);
                break;
            case TPSFType::PSF_LORENTZIAN: {
                // At d = 2 and w = 4, r = 4 / 4 = 1, so the weight is 1 / 2.
                const double r = (d * d) / w;
                weight = 1.0 / (r * r + 1.0);
                break;
            }
            case TPSFType::PSF_CAUCHY:
                weight = w * (w / (d * d + w * w));
                break;
            default:
                // Other shapes leave every weight 0, so the sum is 0 and Usable is false.
                break;
        }
        result.Kernel[i] = static_cast<float>(weight);
    }
    float sum = 0.0f;
    for (int i = 0; i < kKernelTaps; ++i) sum = sum + result.Kernel[i];
    result.KernelSum = sum;
    return result;
}

void ConvolveRow(std::int32_t row, const BlurKernel& kernel, const image::TDataContainer& source,
                 image::TDataContainer& dest) {
    const detail::ConvolveTaps taps = MakeConvolveTaps(kernel);
    detail::ConvolveRowSpan(source.GetScanLine(row), dest.GetScanLine(row), source.Width(), taps);
}

void ConvolveColumn(std::int32_t column, const BlurKernel& kernel,
                    const image::TDataContainer& source, image::TDataContainer& dest) {
    const detail::ConvolveTaps taps = MakeConvolveTaps(kernel);
    const std::int32_t height = source.Height();
    const float* rows[kKernelTaps];
    for (std::int32_t y = 0; y < height; ++y) {
        for (int j = 0; j < kKernelTaps; ++j) {
            std::int32_t yy = y + j - kKernelRadius;
            // Rows outside the plane repeat the edge row: for y = 0 and j = 0, yy = -12 becomes 0.
            yy = yy < 0 ? 0 : (yy > height - 1 ? height - 1 : yy);
            rows[j] = source.GetScanLine(yy) + column;
        }
        float out;
        // One output pixel per call, from the 25 source pointers gathered above.
        detail::ConvolveColumnSpan(rows, &out, 1, taps);
        dest.SetPixel(column, y, out);
    }
}

}  // namespace corvex::math
