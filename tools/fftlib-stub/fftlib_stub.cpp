// The four entry points of the fast FFT library, for tests. The plane-pair entries run
// our own engine (so results follow the container's contract); the interleaved ones must
// never be called and only count. This DLL carries its own thread pool, whose helper
// threads are ended after every call so that the library can be unloaded at any time. CorvexFftStubCalls(i) reports the calls of entry i
// (0 forward, 1 inverse, 2 forward planes, 3 inverse planes).
#include <atomic>
#include <cstdint>

#include "math/fft_2d.h"
#include "platform/parallel_for.h"

namespace {

std::atomic<int> g_calls[4];

}  // namespace

extern "C" {

__attribute__((used)) std::int32_t StubForwardInterleaved(float*, std::int32_t, std::int32_t) {
    ++g_calls[0];
    return 0;
}

__attribute__((used)) std::int32_t StubInverseInterleaved(float*, std::int32_t, std::int32_t) {
    ++g_calls[1];
    return 0;
}

__attribute__((used)) std::int32_t StubForwardPlanes(float* re, float* im, std::int32_t width,
                                                     std::int32_t height) {
    ++g_calls[2];
    corvex::math::ForwardFFT2D(re, im, width, height);
    corvex::StopParallelWorkers();
    return 0;
}

__attribute__((used)) std::int32_t StubInversePlanes(float* re, float* im, std::int32_t width,
                                                     std::int32_t height) {
    ++g_calls[3];
    corvex::math::InverseFFT2D(re, im, width, height);
    corvex::StopParallelWorkers();
    return 0;
}

__attribute__((used)) std::int32_t CorvexFftStubCalls(std::int32_t entry) {
    return entry >= 0 && entry < 4 ? g_calls[entry].load() : -1;
}

}  // extern "C"
