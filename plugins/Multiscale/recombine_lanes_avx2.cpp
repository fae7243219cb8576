// RecombineLanes compiled for avx2.
#pragma GCC target("avx2")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define RECOMBINE_LANES_NAME RecombineLanesAvx2
#include "plugins/Multiscale/recombine_lanes_body.h"
