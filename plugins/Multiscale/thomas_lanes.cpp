#include "plugins/Multiscale/thomas_lanes.h"

#include "plugins/tessel/instruction_set.h"

namespace corvex::multiscale_contrast::detail {

void SolveCoupledLanesSse2(const float*, float*, float*, float, std::int32_t);
void SolveCoupledLanesAvx2(const float*, float*, float*, float, std::int32_t);
void SolveCoupledLanesAvx512(const float*, float*, float*, float, std::int32_t);

void SolveCoupledLanes(const float* q, float* f, float* c, float k, std::int32_t n) {
    switch (tessel::detail::ActiveInstructionSet()) {
        case tessel::detail::InstructionSet::kAvx512:
            return SolveCoupledLanesAvx512(q, f, c, k, n);
        case tessel::detail::InstructionSet::kAvx2:
            return SolveCoupledLanesAvx2(q, f, c, k, n);
        case tessel::detail::InstructionSet::kSse2:
            break;
    }
    SolveCoupledLanesSse2(q, f, c, k, n);
}

}  // namespace corvex::multiscale_contrast::detail
