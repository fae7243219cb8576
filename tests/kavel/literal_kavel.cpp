/*
 * Builds the sharpen result by plain per-pixel loops as a reference to compare the engine against.
 * CalculateWavelets splits the RGB source into a luminance plane and two chrominance planes, then
 * makes the detail levels by repeated BoxBlur(1) starting from the luminance. DoProcessing reads
 * those planes and writes sharpened RGB into a destination container, with Rebuild turning each
 * luminance and chrominance triple back into a pixel.
 */
#include "tests/kavel/literal_kavel.h"

namespace corvex::kavel::literal {
namespace {

float Clamped(float v) {
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    return v;
}

}  // namespace

Planes CalculateWavelets(const image::TDataContainerRGB& source) {
    const std::int32_t w = source.Width(), h = source.Height();
    Planes out;
    out.y = std::make_unique<TBlurDataContainer>(w, h);
    out.u = std::make_unique<image::TDataContainer>(w, h, false);
    out.v = std::make_unique<image::TDataContainer>(w, h, false);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const image::TRGB96Pixel p = source.GetPixel(x, y);
            const double r = p.Red, g = p.Green, b = p.Blue;
            // Y, U and V by the standard YUV weights; Rebuild applies the matching inverse.
            out.y->SetPixel(x, y, static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b));
            out.u->SetPixel(x, y, static_cast<float>(-0.147 * r - 0.289 * g + 0.436 * b));
            out.v->SetPixel(x, y, static_cast<float>(0.615 * r - 0.515 * g - 0.100 * b));
        }
    }
    const TBlurDataContainer* previous = out.y.get();
    // previous moves on to each new level, so each level is built from the one made just before
    // it.
    for (auto& level : out.level) {
        level = std::make_unique<TBlurDataContainer>(w, h);
        level->FastCopyTo(*previous);
        level->BoxBlur(1);
        previous = level.get();
    }
    return out;
}

image::TRGB96Pixel Rebuild(float y, float u, float v) {
    return {Clamped(static_cast<float>(y + 1.14 * v)),
            Clamped(static_cast<float>(y - 0.395 * u - 0.581 * v)),
            Clamped(static_cast<float>(y + 2.032 * u))};
}

void DoProcessing(const Planes& planes, const KavelSettings& settings,
                  image::TDataContainerRGB& dest) {
    for (std::int32_t y = 0; y < planes.y->Height(); ++y) {
        for (std::int32_t x = 0; x < planes.y->Width(); ++x) {
            const float lum = planes.y->GetPixel(x, y);
            float previous = lum;
            float sum = 0.0f;
            for (std::int32_t k = 0; k < kLayerCount; ++k) {
                const float level = planes.level[k]->GetPixel(x, y);
                // For k = 0 the detail is luminance minus the first level; after that it is the
                // difference between neighbouring levels.
                const float detail = previous - level;
                const float e = detail * settings.Sharpening[k] + lum;
                sum = k == 0 ? e : sum + e;
                previous = level;
            }
            // Each of the five terms adds lum once, so yn = lum + mean(detail * gain). With all
            // gains 0, yn equals lum. With lum 0.5, gain 10 on layer 0 only and detail 0.02, the
            // sum is 0.7 + 4 * 0.5 = 2.7 and yn is 0.54.
            float yn = sum / 5.0f;
            if (settings.SuppressHalos) {
                // Only a rise is capped. With lum 0.5 the limit is 0.665, so a yn of 0.7 becomes
                // 0.665 + 0.035 * 0.0001 = 0.6650035.
                const float limit = static_cast<float>(double{lum} + double{lum} * 0.33);
                if (yn > limit) {
                    const float excess = yn - limit;
                    yn = static_cast<float>(double{limit} + double{excess} * 0.0001);
                }
            }
            dest.SetPixel(x, y, Rebuild(yn, planes.u->GetPixel(x, y), planes.v->GetPixel(x, y)));
        }
    }
}

}  // namespace corvex::kavel::literal
