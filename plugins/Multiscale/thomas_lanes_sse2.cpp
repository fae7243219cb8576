// SolveCoupledLanes compiled for sse2.

// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define THOMAS_LANES_NAME SolveCoupledLanesSse2
#include "plugins/Multiscale/thomas_lanes_body.h"
