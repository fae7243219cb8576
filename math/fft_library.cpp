/*
 * Finds the optional fast FFT library under the common program files folder and binds its four
 * entry points by name. When the load fails, all four pointers stay null, so Usable is false and
 * the built-in transform runs.
 */
#include "math/fft_library.h"


#include "platform/profile.h"

namespace corvex::math {
namespace {

constexpr char kFolder[] = "Corvex PS";
#if defined(_WIN32)
constexpr char kLibraryFile[] = "CXMath64.dll";
#else
constexpr char kLibraryFile[] = "libCXMath64.so";
#endif

template <typename T>
T Entry(const platform::SharedLibrary& library, const char* name) {
    // Entry points are stored as a generic function pointer and given their real type here.
    return reinterpret_cast<T>(library.Symbol(name));
}

}  // namespace

std::string FastFftLibraryPath() {
    // The two joins give <common program files>/Corvex PS/<library file>.
    return platform::JoinPath(platform::JoinPath(platform::CommonProgramFilesFolder(), kFolder),
                              kLibraryFile);
}

FastFftLibrary::FastFftLibrary(const std::string& path) : library_(path) {
    // The early return keeps all four entries null.
    if (!library_.IsLoaded()) return;
    DoFFT_MKL = Entry<TForwardFFT_MKL>(library_, kFastForwardName);
    DoIFFT_MKL = Entry<TInverseFFT_MKL>(library_, kFastInverseName);
    DoFFT_NI_MKL = Entry<TForwardFFT_NI_MKL>(library_, kFastForwardNIName);
    DoIFFT_NI_MKL = Entry<TInverseFFT_NI_MKL>(library_, kFastInverseNIName);
}

}  // namespace corvex::math
