#include "plugins/tessel/vector_loops.h"

#include "plugins/tessel/instruction_set.h"

namespace corvex::tessel::detail {

#define VECTOR_LOOPS_DECLARE(suffix)                                                     \
    void SumTaps##suffix(const float* const*, std::int32_t, const float*, float, float*, \
                         std::int32_t);                                                  \
    void RecombineSpan##suffix(const RecombineInput&, std::int32_t, float*, float*, float*);
VECTOR_LOOPS_DECLARE(Sse2)
VECTOR_LOOPS_DECLARE(Avx2)
VECTOR_LOOPS_DECLARE(Avx512)
#undef VECTOR_LOOPS_DECLARE

void SumTaps(const float* const* rows, std::int32_t taps_count, const float* taps, float inv,
             float* out, std::int32_t count) {
    switch (ActiveInstructionSet()) {
        case InstructionSet::kAvx512:
            return SumTapsAvx512(rows, taps_count, taps, inv, out, count);
        case InstructionSet::kAvx2:
            return SumTapsAvx2(rows, taps_count, taps, inv, out, count);
        case InstructionSet::kSse2:
            break;
    }
    SumTapsSse2(rows, taps_count, taps, inv, out, count);
}

void RecombineSpan(const RecombineInput& in, std::int32_t count, float* out_red, float* out_green,
                   float* out_blue) {
    switch (ActiveInstructionSet()) {
        case InstructionSet::kAvx512:
            return RecombineSpanAvx512(in, count, out_red, out_green, out_blue);
        case InstructionSet::kAvx2:
            return RecombineSpanAvx2(in, count, out_red, out_green, out_blue);
        case InstructionSet::kSse2:
            break;
    }
    RecombineSpanSse2(in, count, out_red, out_green, out_blue);
}

}  // namespace corvex::tessel::detail
