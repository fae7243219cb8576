// The multiscale blur's inner loop compiled for AVX-512.
#include <cstdint>

#pragma GCC target("avx512f")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define SUM_TAPS_NAME SumTapsAvx512
#include "plugins/tessel/sum_taps_body.h"
