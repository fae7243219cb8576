// The heavy part of the denoise engine: for every 8 by 8 patch of a region, at every
// position, transform each channel (luminance y, colour differences u and v), zero the
// coefficients whose magnitude is below the channel's threshold (a coefficient equal to it
// is kept, DC included), transform back and add the result into per-pixel sums.
//
// How it is fast, and why the numbers stay those of the patch-by-patch rule:
// - The 2-D transform is separable and its row step depends only on the image row and the
//   patch column, so each row transform is computed once and shared by the 8 patches
//   stacked on it. The inverse is linear, so the inverse column step is done per patch and
//   the inverse row step once per image row, after the patches' columns are summed.
// - Neighbouring patch positions are processed together in SIMD lanes (AVX-512, AVX2 or
//   SSE2, picked at run time); the 8-point steps use the even/odd symmetry of the DCT.
//   Every lane does the same operations in the same order without fused multiply-adds, so
//   all instruction sets (and thread counts) give bit-identical sums.
// - Patch rows are cut into fixed bands run on the shared pool; the 7 rows where two bands
//   meet are summed in a fixed order, so the result does not depend on the thread count.
// The sums differ from the literal order only by float rounding (and, very rarely, by a
// coefficient within rounding of the threshold landing on the other side of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace corvex::denoise::detail {

// A region of the three float planes of an RGB container.
struct RegionView {
    const float* red = nullptr;  // sample (0, 0) of the region
    const float* green = nullptr;
    const float* blue = nullptr;
    std::ptrdiff_t stride = 0;  // samples from one row to the next
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Per-pixel sums for y, u and v, each `width` by `height` floats with rows `width` apart.
// They must hold zero (or earlier sums to add to) when accumulation starts.
struct ChannelSums {
    float* plane[3] = {nullptr, nullptr, nullptr};
};

// One row of channel values (0 = y, 1 = u, 2 = v) from the region's colour samples,
// evaluated in double as the colour matrix is written and stored as float.
void ChannelRow(int channel, const float* red, const float* green, const float* blue,
                std::int32_t count, float* out);

// Called on the calling thread after patch rows [begin, end) are complete, in increasing
// order; returning false stops the accumulation there.
using RowsDone = std::function<bool(std::int32_t begin, std::int32_t end)>;

// Adds the denoised patches of the whole region to `sums`. thresholds[c] is the threshold of
// channel c. Regions narrower or lower than 8 pixels have no patches and add nothing.
// Returns false when `rows_done` stopped it.
bool AccumulatePatches(const RegionView& region, const float thresholds[3], const ChannelSums& sums,
                       const RowsDone& rows_done);

}  // namespace corvex::denoise::detail
