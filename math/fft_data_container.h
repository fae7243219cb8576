// TFFTDataContainer: a float plane container whose two planes hold the real and the
// imaginary parts of a spectrum, transformed in place as a whole.
//
// Contract, whichever path runs: ForwardFFT takes the real plane as purely real input
// (the imaginary plane is ignored) and leaves the unnormalised spectrum
// F[u, v] = sum_y sum_x f[x, y] exp(-2 pi i (u x / W + v y / H)) at index v * W + u, zero
// frequency at (0, 0). InverseFFT leaves the real part of the inverse, scaled by
// 1 / (W H), in the real plane; the imaginary plane is then scratch. Every size is
// transformed, without padding.
//
// The built-in transform is used unless the switch file enables the fast library and that
// library, with both of its plane-pair entries, is installed (see math/fft_library.h).
// Failures of the built-in path (no memory, a container without its planes) show
// "[1002]" (forward) or "[1003]" (inverse) and return -1 with the planes unchanged;
// ForwardFFT and InverseFFT return 0 regardless, and constructors never throw.
#pragma once

#include <cstdint>
#include <memory>

#include "image/data_container.h"
#include "math/fft_2d.h"
#include "math/fft_library.h"

namespace corvex::math {

class TFFTDataContainer : public image::TDataContainer {
  public:
    TFFTDataContainer(std::int32_t width, std::int32_t height, bool complex_data);
    ~TFFTDataContainer() override;

    std::int32_t ForwardFFT();
    std::int32_t InverseFFT();

    std::int32_t ForwardFFTRadix();
    std::int32_t InverseFFTRadix();
    // The built-in transforms run on the calling thread alone.
    std::int32_t ForwardFFTRadixSingleThread();
    std::int32_t InverseFFTRadixSingleThread();

    std::int32_t ForwardFFT_MKL();
    std::int32_t InverseFFT_MKL();

    // Real-input transforms at about half the work, with the same numbers as the full
    // ones: ForwardRealFFT writes the spectrum only at columns u = 0 .. W / 2 (index
    // v * W + u as above); InverseRealFFT reads only those columns, takes the spectrum to
    // have the symmetry of a real plane's spectrum (as products of such spectra do) and
    // leaves the result in the real plane. Columns above W / 2 are scratch. Failures are
    // reported as for the built-in path; the result is 0 or -1.
    std::int32_t ForwardRealFFT();
    std::int32_t InverseRealFFT();

    // True when the fast library's path is taken (fixed at creation).
    bool UsesFastLibrary() const { return FUseMKL; }

  private:
    // Runs one transform of the built-in plan, made at the first built-in transform and
    // kept with the container, so that repeated transforms allocate nothing.
    std::int32_t RunBuiltIn(void (Fft2DPlan::*transform)(float*, float*),
                            const char* failure_message);

    std::unique_ptr<FastFftLibrary> Handle;
    bool FUseMKL = false;
    std::unique_ptr<Fft2DPlan> Plan;
};

}  // namespace corvex::math
