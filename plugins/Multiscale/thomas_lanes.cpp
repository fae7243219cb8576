#include "plugins/Multiscale/thomas_lanes.h"

#include "plugins/tessel/instruction_set.h"

namespace corvex::multiscale_contrast::detail {

void SolveCoupledLanesSse2(const CoupledSystems&);
void SolveCoupledLanesAvx2(const CoupledSystems&);
void SolveCoupledLanesAvx512(const CoupledSystems&);

void SolveCoupledLanes(const CoupledSystems& systems) {
    switch (tessel::detail::ActiveInstructionSet()) {
        case tessel::detail::InstructionSet::kAvx512:
            return SolveCoupledLanesAvx512(systems);
        case tessel::detail::InstructionSet::kAvx2:
            return SolveCoupledLanesAvx2(systems);
        case tessel::detail::InstructionSet::kSse2:
            break;
    }
    SolveCoupledLanesSse2(systems);
}

}  // namespace corvex::multiscale_contrast::detail
