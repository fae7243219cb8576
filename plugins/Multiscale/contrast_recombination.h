// The per-pixel recombination of the multiscale contrast engine.
#pragma once

#include <cstdint>

#include "plugins/Multiscale/processing_type.h"

namespace corvex::multiscale_contrast {

// The constants of one recombination: per band the tone-curve weights (shadows / 2,
// midtones / 3, highlights / 4, in float) and the strength factor
// F = (Strength - 50) / 100 + 1 in float.
struct RecombineConstants {
    float wS[3], wM[3], wH[3];
    bool active[3];  // any weight of the band above 0
    float factor;
    bool protect_edges;
};
RecombineConstants MakeRecombineConstants(const TMultiscaleContrastSettings& settings);

// What band `band` adds at base value t with detail d: 0 when the band is off or its
// strength s is 0; 100 * ContrastCurve(d * F / 100, s) when s > 0; (s + 1) * d when s < 0.
float BandContribution(const RecombineConstants& k, std::int32_t band, float t, float d);

// One row: planes luminance, u, v, the three layers and the edge map in; the rebuilt red,
// green and blue (each held within [0, 1]) out. Band 1 is Y - layer1 on base Y, band 2
// layer1 - layer3 on base layer3, band 3 layer3 - layer5 on base layer5.
struct RecombineRowInput {
    const float* y;
    const float* u;
    const float* v;
    const float* layer1;
    const float* layer3;
    const float* layer5;
    const float* edges;
};
void RecombineRow(const RecombineConstants& k, const RecombineRowInput& in, std::int32_t count,
                  float* red, float* green, float* blue);

}  // namespace corvex::multiscale_contrast
