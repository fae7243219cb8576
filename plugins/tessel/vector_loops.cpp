/*
 * Sends each Multiscale Sharpen recombination span to the SSE2, AVX2 or AVX-512 build of one
 * shared loop body, which is picked at run time through a SimdKernel table.
 */
#include "plugins/tessel/vector_loops.h"

#include "platform/cpu_dispatch.h"

namespace corvex::tessel::detail {

void RecombineSpanSse2(const RecombineInput&, std::int32_t, float*, float*, float*);
void RecombineSpanAvx2(const RecombineInput&, std::int32_t, float*, float*, float*);
void RecombineSpanAvx512(const RecombineInput&, std::int32_t, float*, float*, float*);

namespace {

// One entry per build, given in SSE2, AVX2, AVX-512 order. Pick() returns the function pointer
// that is called.
constexpr SimdKernel<void (*)(const RecombineInput&, std::int32_t, float*, float*, float*)>
    kRecombineKernels{RecombineSpanSse2, RecombineSpanAvx2, RecombineSpanAvx512};

}  // namespace

void RecombineSpan(const RecombineInput& in, std::int32_t count, float* out_red, float* out_green,
                   float* out_blue) {
    // count may be at most kRecombineSpan. The picked loop fills count floats in each output
    // channel.
    kRecombineKernels.Pick()(in, count, out_red, out_green, out_blue);
}

}  // namespace corvex::tessel::detail
