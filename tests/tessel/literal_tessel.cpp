/*
 * Builds the reference luminance and cascaded blur layers, then recombines them per pixel. The
 * luma is a BT.601 weighted sum computed in double and rounded to float. The first layer blurs the
 * luma plane and each later layer blurs the layer before it, with a larger kernel each time.
 * DoProcessing takes each layer from the pixel's luma as a detail band and adds the weighted bands
 * back. It caps brightening above the luma, then rebuilds RGB from the new luma and the pixel's U
 * and V.
 */
#include "tests/tessel/literal_tessel.h"

#include <vector>

namespace corvex::tessel::literal {
namespace {

float Clamped(float v) {
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    return v;
}

}  // namespace

Layers CalculateWavelets(const image::TDataContainerRGB& source, TTSLFilter filter) {
    Layers out;
    out.y = Plane(source.Width(), source.Height());
    for (std::int32_t y = 0; y < source.Height(); ++y) {
        for (std::int32_t x = 0; x < source.Width(); ++x) {
            const image::TRGB96Pixel p = source.GetPixel(x, y);
            out.y.at(x, y) = static_cast<float>(0.299 * double{p.Red} + 0.587 * double{p.Green} +
                                                0.114 * double{p.Blue});
        }
    }
    const Plane* previous = &out.y;
    for (std::int32_t k = 0; k < kLayerCount; ++k) {
        std::vector<float> kernel;
        // For k = 0 the kernel has 11 taps and width 1; for k = 4 it has 19 taps and width 5.
        const float sum = BuildKernel(kernel, 11 + 2 * k, static_cast<float>(k + 1), filter);
        out.layer[k] = BlurPlane(*previous, kernel, sum);
        // The pointer moves to the new layer, so the next blur reads it rather than the luma.
        previous = &out.layer[k];
    }
    return out;
}

void DoProcessing(const image::TDataContainerRGB& source, const Layers& layers,
                  const TTSLSettings& settings, image::TDataContainerRGB& dest) {
    // Halo is a percentage; 50 becomes 0.5.
    const float halo = settings.Halo / 100.0f;
    for (std::int32_t y = 0; y < source.Height(); ++y) {
        for (std::int32_t x = 0; x < source.Width(); ++x) {
            const image::TRGB96Pixel p = source.GetPixel(x, y);
            const double r = p.Red, g = p.Green, b = p.Blue;
            const float lum = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
            float d[kLayerCount];
            // lum is recomputed from the source pixel with the same formula as the luma plane, so
            // each d[k] is the detail lost by layer k.
            for (std::int32_t k = 0; k < kLayerCount; ++k) d[k] = lum - layers.layer[k].at(x, y);
            // The bands are added in a fixed order, starting from d[0].
            float s = d[0] * settings.D1;
            s = s + d[1] * settings.D2;
            s = s + d[2] * settings.D3;
            s = s + d[3] * settings.D4;
            s = s + d[4] * settings.D5;
            float yn = s + lum;
            // Brightening beyond 15% above lum is scaled by halo: with lum 0.4, limit 0.46, yn 0.5
            // and halo 0.5, yn becomes 0.48.
            const float limit = static_cast<float>(double{lum} + double{lum} * 0.15);
            if (yn > limit) yn = limit + (yn - limit) * halo;
            // U and V are rounded to float and then widened back, so the RGB formulas below run in
            // double on float-rounded values.
            const double u = static_cast<float>(-0.147 * r - 0.289 * g + 0.436 * b);
            const double v = static_cast<float>(0.615 * r - 0.515 * g - 0.100 * b);
            const float out_r = static_cast<float>(yn + 1.14 * v);
            const float out_g = static_cast<float>(yn - 0.395 * u - 0.581 * v);
            const float out_b = static_cast<float>(yn + 2.032 * u);
            dest.SetPixel(x, y, {Clamped(out_r), Clamped(out_g), Clamped(out_b)});
        }
    }
}

}  // namespace corvex::tessel::literal
