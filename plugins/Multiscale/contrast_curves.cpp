/*
 * Evaluates the band-strength polynomial and the normalised sigmoid of the contrast recombination,
 * each in the float and double order its declaration fixes.
 */
#include "plugins/Multiscale/contrast_curves.h"

#include <cmath>

#include "platform/portable_elementary.h"

namespace corvex::multiscale_contrast {

float BandStrength(float t, float wS, float wM, float wH) {
    const float a = 1.0f - t;
    const float shadows = a * 5.0f * a * a * a * t * wS;
    const float low_mid = a * 10.0f * a * a * t * t * wM;
    const float high_mid = a * 10.0f * a * t * t * t * wM;
    const float highlights = a * 5.0f * t * t * t * t * wH;
    const float white = t * t * t * t * t;
    return shadows + low_mid + high_mid + highlights + white;
}

float ContrastCurve(float x, float k) {
    // Negating k before the multiply gives e^(-k x) below, so at_x is s(k x); with x = 0.5, at_x
    // equals at_half exactly and the result is exactly 0.5.
    const float z = (0.0f - k) * x;
    const double at_x = 1.0 / (1.0 + PortableExp(static_cast<double>(z)));
    const double at_half = 1.0 / (1.0 + PortableExp(-(static_cast<double>(k) / 2.0)));
    const double scale = at_half - 0.5;
    // Tiny strengths: both differences vanish together; their ratio tends to 2x.
    if (scale == 0.0) return x;
    return static_cast<float>(0.5 * (at_x - 0.5) / scale);
}

}  // namespace corvex::multiscale_contrast
