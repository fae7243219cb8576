// SolveCoupledLanes compiled for avx512.
#pragma GCC target("avx512f")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define THOMAS_LANES_NAME SolveCoupledLanesAvx512
#include "plugins/Multiscale/thomas_lanes_body.h"
