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

// One update of an iterative solver over the samples [0, count): v = value(i) becomes the
// new estimate f and the plane b that is blurred next or, on the last update, goes to
// result[i] as result_of(i, v). The callables should capture by value: the loops work on
// local copies of them, which no store to the planes can change, so they vectorise.
template <typename Value, typename Result>
void UpdateEstimate(std::size_t count, bool last, float* f, float* b, float* result,
                    const Value& value, const Result& result_of) {
    ForSamples(count, [&](std::size_t lo, std::size_t hi) {
        const Value step = value;
        if (last) {
            const Result finish = result_of;
            float* const out = result;
            for (std::size_t i = lo; i < hi; ++i) out[i] = finish(i, step(i));
            return;
        }
        float* const estimate = f;
        float* const blurred_next = b;
        for (std::size_t i = lo; i < hi; ++i) {
            const float v = step(i);
            estimate[i] = v;
            blurred_next[i] = v;
        }
    });
}

// result_of for UpdateEstimate when the result is the last estimate itself.
inline constexpr auto kLastEstimate = [](std::size_t, float v) { return v; };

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
