// The multiscale vector loops compiled for AVX2.
#include <cstdint>
#include <cstring>

#pragma GCC target("avx2")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define VECTOR_LOOPS_SUFFIX Avx2
#include "plugins/tessel/vector_loops_body.h"
