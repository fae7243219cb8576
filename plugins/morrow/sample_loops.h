// Per-sample passes over whole planes on the shared pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/parallel_for.h"

namespace corvex::morrow {

// body(begin, end) over the flat sample indexes [0, count), in tasks of at least 32768
// samples.
template <typename Body>
void ForSamples(std::size_t count, Body&& body) {
    constexpr std::int64_t kSamplesPerTask = 1 << 15;
    ParallelFor(static_cast<std::int64_t>(count), kSamplesPerTask,
                [&](std::int64_t begin, std::int64_t end) {
                    body(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
                });
}

}  // namespace corvex::morrow
