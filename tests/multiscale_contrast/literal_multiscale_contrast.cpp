/*
 * Builds the reference result of the multiscale contrast filter, one sample at a time.
 * CalculateWavelets splits an RGB image into luminance and two chrominance planes, builds a
 * blurred edge map from the luminance, and smooths the luminance at three edge scales. Each
 * smoothing solves a tridiagonal system per column, then per row, with weights taken from the
 * unchanged guide. DoProcessing then takes the Planes from CalculateWavelets, turns the
 * differences between successive smoothings into three detail bands, reshapes each band and adds
 * them back before converting to clamped RGB.
 */
#include "tests/multiscale_contrast/literal_multiscale_contrast.h"

#include <cmath>
#include <vector>

#include "platform/portable_elementary.h"
#include "plugins/Multiscale/contrast_curves.h"
#include "plugins/Multiscale/tridiagonal.h"
#include "plugins/tessel/separation_kernel.h"

namespace corvex::multiscale_contrast::literal {
namespace {

float Clamp01(float v) {
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return v;
}

// The coupling of two neighbouring guide samples, g1 after g0.
float Coupling(float g1, float g0, float sigma, float lambda) {
    // Squaring in double and rounding to float before the square root gives |delta| as a float.
    // The coupling is 1 / (-lambda * (|delta|/sigma)^1.2 - 0.0001), so it is always negative. A
    // flat pair gives -10^4; delta 0.15 with sigma 0.15 and lambda 1.5 gives about -0.667.
    const float delta = g1 - g0;
    const auto m = static_cast<float>(static_cast<double>(delta) * delta);
    const double base = std::sqrt(static_cast<double>(m)) / sigma;
    const double p = base == 0.0 ? 0.0 : std::pow(base, 1.2);
    float a = static_cast<float>((0.0 - lambda) * p - 0.0001);
    a = 1.0f / a;
    return a;
}

// One system of length n: a[i] couples i with i - 1; the right-hand side in f.
void SolveLine(std::vector<float>& f, std::vector<float>& a, std::int32_t n) {
    // a[0] and c[n-1] stay 0, so the ends of the line couple to nothing. Because every coupling is
    // negative, b[i] = 1 + |a[i]| + |c[i]| exceeds the sum of its neighbours' magnitudes.
    std::vector<float> b(n, 0.0f), c(n, 0.0f), g(n, 0.0f);
    for (std::int32_t i = 0; i + 1 < n; ++i) c[i] = a[i + 1];
    for (std::int32_t i = 0; i < n; ++i) {
        b[i] = static_cast<float>(1.0 - (static_cast<double>(a[i]) + c[i]));
        g[i] = c[i];
    }
    SolveTridiagonal(f.data(), a.data(), b.data(), g.data(), n);
}

}  // namespace

EdgeMap BuildEdgeMap(const Plane& y) {
    EdgeMap out{Plane(y.width, y.height), 0.0f};
    Plane& e = out.e;
    // Sobel gradients are computed on interior samples only; the outer ring of e is never written
    // here.
    for (std::int32_t r = 1; r + 1 < y.height; ++r) {
        for (std::int32_t x = 1; x + 1 < y.width; ++x) {
            float gx = 0.0f;
            gx = gx - y.at(x - 1, r - 1) - 2.0f * y.at(x - 1, r) - y.at(x - 1, r + 1) +
                 y.at(x + 1, r - 1) + 2.0f * y.at(x + 1, r) + y.at(x + 1, r + 1);
            float gy = 0.0f;
            gy = gy - y.at(x - 1, r - 1) + y.at(x - 1, r + 1) - 2.0f * y.at(x, r - 1) +
                 2.0f * y.at(x, r + 1) - y.at(x + 1, r - 1) + y.at(x + 1, r + 1);
            e.at(x, r) = static_cast<float>(
                std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy));
        }
    }
    for (std::int32_t r = 1; r + 1 < y.height; ++r) {
        for (std::int32_t x = 1; x + 1 < y.width; ++x) {
            if (e.at(x, r) > out.edge_max) out.edge_max = e.at(x, r);
        }
    }
    for (std::int32_t r = 1; r + 1 < y.height; ++r) {
        for (std::int32_t x = 1; x + 1 < y.width; ++x) {
            float v = e.at(x, r);
            // A nonzero sample implies edge_max > 0, so the division is only reached when it is
            // defined. Scaling by 15 / edge_max saturates anything above edge_max / 15 at 1; with
            // edge_max 3, a sample of 0.1 becomes 0.5.
            if (v != 0.0f) {
                v = v * (1.0f / out.edge_max) * 15.0f;
            } else {
                v = 0.0f;
            }
            e.at(x, r) = Clamp01(v);
        }
    }
    std::vector<float> kernel;
    const float sum = tessel::BuildKernel(kernel, 31, 2.5f, tessel::TTSLFilter::TSL_GAUSSIAN);
    e = tessel::literal::BlurPlane(e, kernel, sum);
    return out;
}

Plane SmoothEdgePreserving(const Plane& g, float sigma, float lambda, std::int32_t iterations,
                           float factor) {
    Plane r = g;
    const std::int32_t w = g.width, h = g.height;
    // The starting weight is chosen so the weights over all iterations, each divided by factor,
    // sum to a fixed share of lambda. With lambda 1.5 and 3 iterations: 1.5 * 1.5 * 16 / 63 =
    // 0.5714286. Dividing by 0.25 then gives 2.2857 and 9.1429.
    float lam =
        static_cast<float>(static_cast<double>(lambda) * 1.5 * PortablePow(4.0, iterations - 1.0) /
                           (PortablePow(4.0, static_cast<double>(iterations)) - 1.0));
    for (std::int32_t t = 0; t < iterations; ++t) {
        for (std::int32_t x = 0; x < w; ++x) {
            std::vector<float> a(h, 0.0f), f(h, 0.0f);
            // Couplings always come from the guide g, not from the running result r. Only lam
            // changes between iterations.
            for (std::int32_t y = 1; y < h; ++y)
                a[y] = Coupling(g.at(x, y), g.at(x, y - 1), sigma, lam);
            // Only the column pass clamps its input to [0, 1]; the row pass takes the column
            // result as it is.
            for (std::int32_t y = 0; y < h; ++y) f[y] = Clamp01(r.at(x, y));
            SolveLine(f, a, h);
            for (std::int32_t y = 0; y < h; ++y) r.at(x, y) = f[y];
        }
        for (std::int32_t y = 0; y < h; ++y) {
            std::vector<float> a(w, 0.0f), f(w, 0.0f);
            for (std::int32_t x = 1; x < w; ++x)
                a[x] = Coupling(g.at(x, y), g.at(x - 1, y), sigma, lam);
            for (std::int32_t x = 0; x < w; ++x) f[x] = r.at(x, y);
            SolveLine(f, a, w);
            for (std::int32_t x = 0; x < w; ++x) r.at(x, y) = f[x];
        }
        lam = lam / factor;
    }
    return r;
}

Planes CalculateWavelets(const image::TDataContainerRGB& source) {
    const std::int32_t w = source.Width(), h = source.Height();
    Planes p{Plane(w, h), Plane(w, h), Plane(w, h), {}, {}, {}, {}};
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const image::TRGB96Pixel px = source.GetPixel(x, y);
            const double r = px.Red, g = px.Green, b = px.Blue;
            p.y.at(x, y) = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
            p.u.at(x, y) = static_cast<float>(-0.147 * r - 0.289 * g + 0.436 * b);
            p.v.at(x, y) = static_cast<float>(0.615 * r - 0.515 * g - 0.100 * b);
        }
    }
    p.edges = BuildEdgeMap(p.y);
    // The three smoothings differ only in sigma. A larger sigma weakens the coupling across a
    // given step, so fewer edges are smoothed over.
    p.layer1 = SmoothEdgePreserving(p.y, 0.05f, 1.5f, 3, 0.25f);
    p.layer3 = SmoothEdgePreserving(p.y, 0.15f, 1.5f, 3, 0.25f);
    p.layer5 = SmoothEdgePreserving(p.y, 0.3f, 1.5f, 3, 0.25f);
    return p;
}

void DoProcessing(const Planes& p, const TMultiscaleContrastSettings& settings,
                  image::TDataContainerRGB& dest) {
    const TProcessingType& t = settings.Type;
    // Slider values are scaled per tonal range: shadows by 1/2, midtones by 1/3, highlights by
    // 1/4.
    const float ws[3] = {t.D1S / 2.0f, t.D2S / 2.0f, t.D3S / 2.0f};
    const float wm[3] = {t.D1M / 3.0f, t.D2M / 3.0f, t.D3M / 3.0f};
    const float wh[3] = {t.D1H / 4.0f, t.D2H / 4.0f, t.D3H / 4.0f};
    // Strength 50 gives f = 1, 100 gives 1.5 and 0 gives 0.5.
    const float f = (settings.Strength - 50.0f) / 100.0f + 1.0f;
    for (std::int32_t y = 0; y < p.y.height; ++y) {
        for (std::int32_t x = 0; x < p.y.width; ++x) {
            const float base[3] = {p.y.at(x, y), p.layer3.at(x, y), p.layer5.at(x, y)};
            const float detail[3] = {p.y.at(x, y) - p.layer1.at(x, y),
                                     p.layer1.at(x, y) - p.layer3.at(x, y),
                                     p.layer3.at(x, y) - p.layer5.at(x, y)};
            float c[3];
            for (int b = 0; b < 3; ++b) {
                float s = 0.0f;
                // BandStrength is only consulted when at least one range weight is positive;
                // otherwise s stays 0 and the band adds nothing.
                if (ws[b] > 0.0f || wm[b] > 0.0f || wh[b] > 0.0f) {
                    s = BandStrength(base[b], ws[b], wm[b], wh[b]);
                }
                if (s == 0.0f) {
                    c[b] = 0.0f;
                } else if (s > 0.0f) {
                    const float dx = detail[b] * f;
                    c[b] = 100.0f * ContrastCurve(dx / 100.0f, s);
                } else {
                    c[b] = (s + 1.0f) * detail[b];
                }
            }
            const float yy = p.y.at(x, y);
            // With protection on, an edge weight of 1 drops all detail and leaves the luminance
            // unchanged.
            const float out = settings.ProtectEdges
                                  ? yy + (c[0] + c[1] + c[2]) * (1.0f - p.edges.e.at(x, y))
                                  : c[0] + c[1] + c[2] + yy;
            const double u = p.u.at(x, y), v = p.v.at(x, y);
            float rgb[3] = {static_cast<float>(out + 1.14 * v),
                            static_cast<float>(out - 0.395 * u - 0.581 * v),
                            static_cast<float>(out + 2.032 * u)};
            for (float& ch : rgb) {
                if (ch > 1.0f) ch = 1.0f;
                if (ch < 0.0f) ch = 0.0f;
            }
            dest.SetPixel(x, y, {rgb[0], rgb[1], rgb[2]});
        }
    }
}

}  // namespace corvex::multiscale_contrast::literal
