// The edge map of the multiscale contrast engine: where the luminance has strong edges,
// as weights from 0 (flat) to 1 (the strongest edges), softened by a Gaussian blur.
#pragma once

#include <cstdint>

namespace corvex::multiscale_contrast {

struct EdgeMapResult {
    float edge_max = 0.0f;    // largest raw Sobel magnitude of the interior
    float kernel_sum = 0.0f;  // sum of the blur's taps
};

// Writes the edge map of the width x height luminance `y` into `edges` (not `y`), using
// `temp` (same size) for the blur's row pass.
//
// Per interior pixel the Sobel sums gx and gy are formed in float from 0, term by term:
//   gx = -Y(x-1,y-1) - 2Y(x-1,y) - Y(x-1,y+1) + Y(x+1,y-1) + 2Y(x+1,y) + Y(x+1,y+1)
//   gy = -Y(x-1,y-1) + Y(x-1,y+1) - 2Y(x,y-1) + 2Y(x,y+1) - Y(x+1,y-1) + Y(x+1,y+1)
// and the magnitude sqrt(gx^2 + gy^2) is taken in double. Border rows and columns are 0.
// Each nonzero magnitude is scaled by (1 / max) * 15 in float and held within [0, 1], so
// everything above a fifteenth of the strongest edge counts fully; a flat image keeps
// max 0 and an all-zero map. Then the map is blurred in place (31-tap Gaussian of width
// 2.5, edge samples repeated). Rows run on the shared pool.
EdgeMapResult BuildEdgeMap(const float* y, float* edges, float* temp, std::int32_t width,
                           std::int32_t height);

}  // namespace corvex::multiscale_contrast
