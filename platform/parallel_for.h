// The shared worker pool: one blocking parallel loop over an index range.
//
// Engines split rows or columns into bands and call ParallelFor; the calling thread
// works too and returns only when every index is done. Nested calls (from inside a
// band) and calls while another thread's loop is running execute on the calling thread
// alone, so the pool can never deadlock. The first exception thrown by a band is
// rethrown in the caller after all bands have stopped.
#pragma once

#include <cstdint>
#include <functional>

namespace corvex {

// Calls body(begin, end) for consecutive sub-ranges covering [0, count). Each sub-range
// holds at least `min_chunk` indexes (except the last), so tiny loops stay on one thread.
void ParallelFor(std::int64_t count, std::int64_t min_chunk,
                 const std::function<void(std::int64_t begin, std::int64_t end)>& body);

// Calls body(begin, end) for bands of consecutive rows covering [0, height) of a plane
// `width` pixels wide, each band (except the last) holding at least `min_pixels_per_task`
// pixels and at least one row: the one place where a row loop's grain is decided. Use
// kRowTaskPixels unless a row costs far more or less than a few operations per pixel.
inline constexpr std::int64_t kRowTaskPixels = 16384;
void ParallelForRows(std::int64_t height, std::int64_t min_pixels_per_task, std::int64_t width,
                     const std::function<void(std::int64_t begin, std::int64_t end)>& body);

// Number of threads a loop may use, the caller included (at least 1). Defaults to the
// number of hardware threads.
int ParallelThreadCount();

// Changes the number of threads used by later loops (1 = everything on the caller).
void SetParallelThreadCount(int threads);

// Ends the pool's helper threads; the next loop starts them again. A plug-in calls it before
// it returns to the host: a running thread keeps its module loaded, so a host could neither
// unload the DLL nor exit cleanly while helpers of ours are alive.
void StopParallelWorkers();

}  // namespace corvex
