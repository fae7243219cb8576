#include "math/fft_1d.h"

#include <vector>

#include "math/fft_kernels.h"
#include "math/fft_plan.h"

namespace corvex::math {
namespace {

// The inverse is the forward transform with real and imaginary parts exchanged on the
// way in and out (which conjugates twice), then scaled by 1 / N.
void Transform(const TSRComplex* X, TSRComplex* Y, std::int32_t N, bool inverse) {
    if (N <= 0) return;
    const auto plan = detail::GetFftPlan(N);
    const auto& view = plan->view();
    std::vector<float> buffer(2 * static_cast<std::size_t>(N) +
                              static_cast<std::size_t>(detail::FftScratchFloats(view, 1)));
    float* re = buffer.data();
    float* im = re + N;
    float* work = im + N;
    float* first = inverse ? im : re;
    float* second = inverse ? re : im;
    for (std::int32_t n = 0; n < N; ++n) {
        re[n] = X[n].Re;
        im[n] = X[n].Im;
    }
    detail::FftSingle(view, first, second, work);
    const float scale = inverse ? static_cast<float>(1.0 / N) : 1.0f;
    for (std::int32_t k = 0; k < N; ++k) Y[k] = {re[k] * scale, im[k] * scale};
}

}  // namespace

void ForwardFFT1D(const TSRComplex* X, TSRComplex* Y, std::int32_t N) {
    Transform(X, Y, N, false);
}

void InverseFFT1D(const TSRComplex* X, TSRComplex* Y, std::int32_t N) {
    Transform(X, Y, N, true);
}

}  // namespace corvex::math
