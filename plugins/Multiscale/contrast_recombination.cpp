/*
 * Turns the settings into per-band curve constants once, then rebuilds RGB rows pixel by pixel.
 * For each pixel RecombineRow asks BandContribution for three detail bands, adds their sum to the
 * luminance (scaled down on edges when edge protection is on) and converts back through the YUV
 * matrix.
 */
#include "plugins/Multiscale/contrast_recombination.h"

#include "image/yuv_matrix.h"
#include "plugins/Multiscale/contrast_curves.h"

namespace corvex::multiscale_contrast {
namespace {

// The double is narrowed to float before the bounds are checked, so the clamp acts on the float
// value.
float Clamp01(double channel) {
    float c = static_cast<float>(channel);
    c = c > 1.0f ? 1.0f : c;
    return c < 0.0f ? 0.0f : c;
}

}  // namespace

RecombineConstants MakeRecombineConstants(const TMultiscaleContrastSettings& settings) {
    const TProcessingType& t = settings.Type;
    const float shadows[3] = {t.D1S, t.D2S, t.D3S};
    const float midtones[3] = {t.D1M, t.D2M, t.D3M};
    const float highlights[3] = {t.D1H, t.D2H, t.D3H};
    RecombineConstants k{};
    for (std::int32_t b = 0; b < 3; ++b) {
        k.wS[b] = shadows[b] / 2.0f;
        k.wM[b] = midtones[b] / 3.0f;
        k.wH[b] = highlights[b] / 4.0f;
        k.active[b] = k.wS[b] > 0.0f || k.wM[b] > 0.0f || k.wH[b] > 0.0f;
    }
    // Strength 50 gives a factor of 1, 150 gives 2 and 0 gives 0.5.
    k.factor = (settings.Strength - 50.0f) / 100.0f + 1.0f;
    k.protect_edges = settings.ProtectEdges;
    return k;
}

float BandContribution(const RecombineConstants& k, std::int32_t band, float t, float d) {
    if (!k.active[band]) return 0.0f;
    const float s = BandStrength(t, k.wS[band], k.wM[band], k.wH[band]);
    if (s > 0.0f) return 100.0f * ContrastCurve(d * k.factor / 100.0f, s);
    // A negative strength scales the detail linearly instead: s = -1 removes the band, s = -0.5
    // halves it.
    if (s < 0.0f) return (s + 1.0f) * d;
    return 0.0f;
}

void RecombineRow(const RecombineConstants& k, const RecombineRowInput& in, std::int32_t count,
                  float* red, float* green, float* blue) {
    for (std::int32_t x = 0; x < count; ++x) {
        const float y = in.y[x];
        const float c1 = BandContribution(k, 0, y, y - in.layer1[x]);
        const float c2 = BandContribution(k, 1, in.layer3[x], in.layer1[x] - in.layer3[x]);
        const float c3 = BandContribution(k, 2, in.layer5[x], in.layer3[x] - in.layer5[x]);
        const float added = c1 + c2 + c3;
        // With edge protection, an edge weight of 1 keeps the original luminance and 0.25 keeps
        // three quarters of the bands' gain.
        const float out_y = k.protect_edges ? y + added * (1.0f - in.edges[x]) : added + y;
        red[x] = Clamp01(image::YuvRed(out_y, in.v[x]));
        green[x] = Clamp01(image::YuvGreen(out_y, in.u[x], in.v[x]));
        blue[x] = Clamp01(image::YuvBlue(out_y, in.u[x]));
    }
}

}  // namespace corvex::multiscale_contrast
