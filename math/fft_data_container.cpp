/*
 * Transforms the container's two planes in place, either through a fast library loaded at run time
 * or through the built-in Fft2DPlan, a choice fixed once in the constructor. ForwardFFT and
 * InverseFFT branch on FUseMKL; the Radix methods always go through RunBuiltIn, which keeps one
 * plan for the container's size and reports any failure with a message and -1. The real-input
 * methods use the plan's half-spectrum transforms on the built-in path and the full transforms on
 * the library path.
 */
#include "math/fft_data_container.h"

#include <cstring>
#include <new>

#include "math/fft_2d.h"
#include "platform/messages.h"
#include "platform/parallel_for.h"

namespace corvex::math {
namespace {

constexpr char kForwardFailed[] = "ERROR: Failed to perform forward split-radix FFT. [1002]";
constexpr char kInverseFailed[] = "ERROR: Failed to perform inverse split-radix FFT. [1003]";

// Runs `body` with every parallel loop inside it kept on the calling thread (loops nested
// in a running loop do not spread out).
template <typename Body>
void OnCallingThread(const Body& body) {
    ParallelFor(1, 1, [&](std::int64_t, std::int64_t) { body(); });
}

}  // namespace

TFFTDataContainer::TFFTDataContainer(std::int32_t width, std::int32_t height, bool complex_data)
    : TDataContainer(width, height, complex_data) {
    // Any exception from reading the switch or loading the library leaves FUseMKL false, so
    // construction never fails; Handle stays null when its own construction threw.
    try {
        const bool enabled = ReadFastFftSwitch(FftSwitchFilePath());
        Handle = std::make_unique<FastFftLibrary>(FastFftLibraryPath());
        FUseMKL = enabled && Handle->Usable();
    } catch (...) {
        FUseMKL = false;  // the built-in path is always there
    }
}

TFFTDataContainer::~TFFTDataContainer() = default;

std::int32_t TFFTDataContainer::RunBuiltIn(void (Fft2DPlan::*transform)(float*, float*),
                                          const char* failure_message) {
    try {
        // A container without valid planes or without its imaginary plane goes to the same catch
        // as a failed allocation: it shows the message and returns -1 with nothing touched.
        if (!IsValid() || !FComplexData) throw std::bad_alloc();
        // The plan is rebuilt only when the container's size differs from the plan's; if the
        // rebuild throws, the old plan is kept and the planes are untouched.
        if (!Plan || Plan->Width() != FWidth || Plan->Height() != FHeight) {
            Plan = std::make_unique<Fft2DPlan>(FWidth, FHeight);
        }
        ((*Plan).*transform)(FIntensityPtr, FComplexPtr);
        return 0;
    } catch (...) {
        platform::ShowErrorMessage(failure_message);
        return -1;
    }
}

std::int32_t TFFTDataContainer::ForwardFFT() {
    if (FUseMKL) {
        ForwardFFT_MKL();
    } else {
        ForwardFFTRadix();
    }
    return 0;
}

std::int32_t TFFTDataContainer::InverseFFT() {
    if (FUseMKL) {
        InverseFFT_MKL();
    } else {
        InverseFFTRadix();
    }
    return 0;
}

std::int32_t TFFTDataContainer::ForwardFFTRadix() {
    return RunBuiltIn(&Fft2DPlan::Forward, kForwardFailed);
}

std::int32_t TFFTDataContainer::InverseFFTRadix() {
    return RunBuiltIn(&Fft2DPlan::Inverse, kInverseFailed);
}

std::int32_t TFFTDataContainer::ForwardFFTRadixSingleThread() {
    std::int32_t result = 0;
    OnCallingThread([&] { result = ForwardFFTRadix(); });
    return result;
}

std::int32_t TFFTDataContainer::InverseFFTRadixSingleThread() {
    std::int32_t result = 0;
    OnCallingThread([&] { result = InverseFFTRadix(); });
    return result;
}

std::int32_t TFFTDataContainer::ForwardFFT_MKL() {
    // Handle is checked again because it is null after a failed load; an invalid container is
    // passed over without a message and still gives 0.
    if (Handle && Handle->Usable() && IsValid() && FComplexData) {
        // The input is purely real: clear the imaginary plane only.
        std::memset(FComplexPtr, 0, SampleCount() * sizeof(float));
        Handle->Forward(FIntensityPtr, FComplexPtr, FWidth, FHeight);
    }
    return 0;
}

std::int32_t TFFTDataContainer::InverseFFT_MKL() {
    if (Handle && Handle->Usable() && IsValid() && FComplexData) {
        Handle->Inverse(FIntensityPtr, FComplexPtr, FWidth, FHeight);
    }
    return 0;
}

std::int32_t TFFTDataContainer::ForwardRealFFT() {
    // The full forward transform writes every column, which covers the columns 0 .. width / 2 that
    // the real-input contract asks for.
    if (FUseMKL) return ForwardFFT_MKL();
    return RunBuiltIn(&Fft2DPlan::ForwardReal, kForwardFailed);
}

std::int32_t TFFTDataContainer::InverseRealFFT() {
    if (FUseMKL) {
        if (IsValid() && FComplexData) {
            // The fast inverse reads every column, so the columns above width / 2 are first
            // rebuilt from the stored half by conjugate symmetry.
            FillConjugateHalf2D(FIntensityPtr, FComplexPtr, FWidth, FHeight);
        }
        return InverseFFT_MKL();
    }
    return RunBuiltIn(&Fft2DPlan::InverseReal, kInverseFailed);
}

}  // namespace corvex::math
