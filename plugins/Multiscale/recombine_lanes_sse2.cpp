// RecombineLanes compiled for sse2.

// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define RECOMBINE_LANES_NAME RecombineLanesSse2
#include "plugins/Multiscale/recombine_lanes_body.h"
