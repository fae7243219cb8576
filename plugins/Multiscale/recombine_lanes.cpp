#include "plugins/Multiscale/recombine_lanes.h"

#include "platform/cpu_dispatch.h"

namespace corvex::multiscale_contrast::detail {

void RecombineLanesSse2(const RecombineConstants &, const RecombineRowInput &,
                        std::int32_t, float *, float *, float *);
void RecombineLanesAvx2(const RecombineConstants &, const RecombineRowInput &,
                        std::int32_t, float *, float *, float *);
void RecombineLanesAvx512(const RecombineConstants &, const RecombineRowInput &,
                          std::int32_t, float *, float *, float *);

void RecombineLanes(const RecombineConstants &k, const RecombineRowInput &in,
                    std::int32_t count, float *red, float *green, float *blue) {
  static constexpr SimdKernel<decltype(&RecombineLanesSse2)> kernel{
      RecombineLanesSse2, RecombineLanesAvx2, RecombineLanesAvx512};
  kernel.Pick()(k, in, count, red, green, blue);
}

} // namespace corvex::multiscale_contrast::detail
