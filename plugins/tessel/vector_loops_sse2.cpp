// The multiscale vector loops compiled for SSE2, the baseline of every x86-64 processor.
#include <cstdint>
#include <cstring>

// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define VECTOR_LOOPS_SUFFIX Sse2
#include "plugins/tessel/vector_loops_body.h"
