// The two per-pixel curves of the multiscale contrast recombination.
#pragma once

namespace corvex::multiscale_contrast {

// How strongly a band is raised at base value t (0 black, 1 white): the fifth-degree
// Bernstein curve with control values 0, wS, wM, wM, wH, 1, so black gives 0 and white 1
// whatever the weights. All in float, with a = 1 - t, the terms formed left to right as
//   a*5*a*a*a*t*wS, a*10*a*a*t*t*wM, a*10*a*t*t*t*wM, a*5*t*t*t*t*wH, t*t*t*t*t
// and added in that order.
float BandStrength(float t, float wS, float wM, float wH);

// The normalised sigmoid applied to a detail value x (about -0.5 to 0.5) with strength k > 0:
// 0.5 * (s(k x) - 0.5) / (s(k / 2) - 0.5) with s(z) = 1 / (1 + e^-z). It maps 0 to 0 and
// +-0.5 to +-0.5; its slope at 0 grows with k. The product (0 - k) * x is float, the rest
// double, the result float. A k so small that s(k / 2) rounds to 0.5 gives the curve's
// limit x instead of 0 / 0.
float ContrastCurve(float x, float k);

}  // namespace corvex::multiscale_contrast
