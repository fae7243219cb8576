// The optional fast FFT library: where it is installed, the switch that enables it, and
// the binding of its entry points.
//
// The library is looked for at <common program files>/Corvex PS/CXMath64.dll on Windows
// and at /usr/local/lib/Corvex PS/libCXMath64.so elsewhere. It exports four functions by
// these exact names; only the pair working on separate real and imaginary planes is ever
// called. (ELF tools read "@@" in a name as a symbol version, so a library for POSIX has
// to be made with care to carry these names; without it the built-in path runs.) The switch
// that enables it is read by platform/fast_fft_switch.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fast_fft_switch.h"
#include "platform/shared_library.h"

namespace corvex::math {

inline constexpr char kFastForwardName[] = "?mathForwardFFT2D_ComplextoComplex@@YAHPEAMHH@Z";
inline constexpr char kFastInverseName[] = "?mathInverseFFT2D@@YAHPEAMHH@Z";
inline constexpr char kFastForwardNIName[] =
    "?mathForwardFFT2D_ComplextoComplex_NI@@YAHPEAM0HH@Z";
inline constexpr char kFastInverseNIName[] = "?mathInverseFFT2D_NI@@YAHPEAM0HH@Z";

using platform::FftSwitchFilePath;
using platform::ParseProfileInteger;
using platform::ReadFastFftSwitch;

// The full path of the library on this system.
std::string FastFftLibraryPath();

// One reference to the library and its four entry points (absent ones are null).
class FastFftLibrary {
  public:
    using TForwardFFT_MKL = std::int32_t (*)(float* data, std::int32_t width, std::int32_t height);
    using TInverseFFT_MKL = TForwardFFT_MKL;
    using TForwardFFT_NI_MKL = std::int32_t (*)(float* realdata, float* imagdata,
                                                std::int32_t width, std::int32_t height);
    using TInverseFFT_NI_MKL = TForwardFFT_NI_MKL;

    // Loads the library at `path` (nothing when it is missing) and resolves the entries.
    explicit FastFftLibrary(const std::string& path);

    // True when the library is loaded and both plane-pair entries are there.
    bool Usable() const { return DoFFT_NI_MKL != nullptr && DoIFFT_NI_MKL != nullptr; }
    bool HasInterleavedEntries() const { return DoFFT_MKL != nullptr && DoIFFT_MKL != nullptr; }

    // In-place transforms of the two row-major planes; the result value is not examined.
    void Forward(float* re, float* im, std::int32_t width, std::int32_t height) const {
        DoFFT_NI_MKL(re, im, width, height);
    }
    void Inverse(float* re, float* im, std::int32_t width, std::int32_t height) const {
        DoIFFT_NI_MKL(re, im, width, height);
    }

  private:
    platform::SharedLibrary library_;
    TForwardFFT_MKL DoFFT_MKL = nullptr;
    TInverseFFT_MKL DoIFFT_MKL = nullptr;
    TForwardFFT_NI_MKL DoFFT_NI_MKL = nullptr;
    TInverseFFT_NI_MKL DoIFFT_NI_MKL = nullptr;
};

}  // namespace corvex::math
