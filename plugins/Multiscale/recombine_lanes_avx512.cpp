// RecombineLanes compiled for avx512.
#pragma GCC target("avx512f")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define RECOMBINE_LANES_NAME RecombineLanesAvx512
#include "plugins/Multiscale/recombine_lanes_body.h"
