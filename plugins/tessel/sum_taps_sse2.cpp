// The multiscale blur's inner loop compiled for SSE2, the baseline of every x86-64 processor.
#include <cstdint>

// Products and sums stay separately rounded.
#pragma GCC optimize("fp-contract=off")

#define SUM_TAPS_NAME SumTapsSse2
#include "plugins/tessel/sum_taps_body.h"
