// The seven deblur solvers written plainly from their definitions: full complex transforms
// on one thread, per-sample accessors, the defined order of every step, float sums. The
// tests compare the engine's solvers with them.
#pragma once

#include <cstdint>
#include <vector>

#include "image/job_sink.h"
#include "plugins/morrow/gd_types.h"

namespace corvex::morrow::literal {

// Restores g (width x height) with the kernel plane `kernel` (spatial, centred on (0, 0)).
// Returns false when the sink asked to stop (g then holds what the solver left).
bool Solve(std::vector<float>& g, std::int32_t width, std::int32_t height,
           const std::vector<float>& kernel, const SolverSettings& settings, JobSink& sink);

}  // namespace corvex::morrow::literal
