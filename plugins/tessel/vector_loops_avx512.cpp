// The multiscale vector loops compiled for AVX-512.
#include <cstdint>
#include <cstring>

#pragma GCC target("avx512f")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define VECTOR_LOOPS_SUFFIX Avx512
#include "plugins/tessel/vector_loops_body.h"
