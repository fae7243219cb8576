/*
 * Runs SolveCoupledLanes through the SSE2, AVX2 or AVX-512 copy that SimdKernel's Pick returns;
 * each copy is compiled from the same body.
 */
#include "plugins/Multiscale/thomas_lanes.h"

#include "platform/cpu_dispatch.h"

namespace corvex::multiscale_contrast::detail {

void SolveCoupledLanesSse2(const CoupledSystems &);
void SolveCoupledLanesAvx2(const CoupledSystems &);
void SolveCoupledLanesAvx512(const CoupledSystems &);

void SolveCoupledLanes(const CoupledSystems &systems) {
  static constexpr SimdKernel<decltype(&SolveCoupledLanesSse2)> kernel{
      SolveCoupledLanesSse2, SolveCoupledLanesAvx2, SolveCoupledLanesAvx512};
  kernel.Pick()(systems);
}

} // namespace corvex::multiscale_contrast::detail
