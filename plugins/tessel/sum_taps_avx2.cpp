// The multiscale blur's inner loop compiled for AVX2.
#include <cstdint>

#pragma GCC target("avx2")
// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define SUM_TAPS_NAME SumTapsAvx2
#include "plugins/tessel/sum_taps_body.h"
