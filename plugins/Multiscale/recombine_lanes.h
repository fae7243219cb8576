// The multiscale contrast recombination eight pixels at a time, compiled for several
// instruction sets (recombine_lanes_<set>.cpp) and picked at run time.
//
// It keeps RecombineRow's float and double operations and their order; only the
// exponential is our own vector one (double, within about one unit in the last place of
// the library's), so a result can differ from RecombineRow's in the last bit of a float.
#pragma once

#include <cstdint>

#include "plugins/Multiscale/contrast_recombination.h"

namespace corvex::multiscale_contrast::detail {

void RecombineLanes(const RecombineConstants& k, const RecombineRowInput& in, std::int32_t count,
                    float* red, float* green, float* blue);

}  // namespace corvex::multiscale_contrast::detail
