// Per-sample passes over whole planes on the shared pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

inline void CopySamples(float* dst, const float* src, std::size_t count) {
    ForSamples(count, [&](std::size_t b, std::size_t e) {
        std::memcpy(dst + b, src + b, (e - b) * sizeof(float));
    });
}

// Writes zeros over fresh (already zero) memory from every thread of the pool, so that the
// system's page faults are taken in parallel rather than by a later single-threaded writer.
inline void TouchInParallel(float* samples, std::size_t count) {
    ForSamples(count, [&](std::size_t b, std::size_t e) {
        std::memset(samples + b, 0, (e - b) * sizeof(float));
    });
}

}  // namespace corvex::morrow
