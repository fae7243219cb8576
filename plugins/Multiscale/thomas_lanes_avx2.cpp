// SolveCoupledLanes compiled for avx2.
#pragma GCC target("avx2")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define THOMAS_LANES_NAME SolveCoupledLanesAvx2
#include "plugins/Multiscale/thomas_lanes_body.h"
