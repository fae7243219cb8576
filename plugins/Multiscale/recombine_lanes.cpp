/*
 * Sends a row of the recombination to the copy built for the instruction set that tessel reports
 * as active; every copy is compiled from the same body.
 */
#include "plugins/Multiscale/recombine_lanes.h"

#include "plugins/tessel/instruction_set.h"

namespace corvex::multiscale_contrast::detail {

void RecombineLanesSse2(const RecombineConstants&, const RecombineRowInput&, std::int32_t, float*,
                        float*, float*);
void RecombineLanesAvx2(const RecombineConstants&, const RecombineRowInput&, std::int32_t, float*,
                        float*, float*);
void RecombineLanesAvx512(const RecombineConstants&, const RecombineRowInput&, std::int32_t, float*,
                          float*, float*);

void RecombineLanes(const RecombineConstants& k, const RecombineRowInput& in, std::int32_t count,
                    float* red, float* green, float* blue) {
    switch (tessel::detail::ActiveInstructionSet()) {
        case tessel::detail::InstructionSet::kAvx512:
            return RecombineLanesAvx512(k, in, count, red, green, blue);
        case tessel::detail::InstructionSet::kAvx2:
            return RecombineLanesAvx2(k, in, count, red, green, blue);
        // SSE2, and any value not listed, reaches the SSE2 copy below the switch, so the row is
        // always handed to one copy.
        case tessel::detail::InstructionSet::kSse2:
            break;
    }
    RecombineLanesSse2(k, in, count, red, green, blue);
}

}  // namespace corvex::multiscale_contrast::detail
