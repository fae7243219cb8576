// Total variation: a gradient step on the blurred estimate plus a smoothing term, the
// divergence of the estimate's normalised forward differences, all read from the estimate
// as it stood at the start of the iteration.
//
// The differences and the step are taken in one sweep over bands of rows: each band
// keeps the vertical components of the row above in a row buffer, and everything it needs
// from beyond its own rows (the differences of the row above it, the start values of the
// row below it) is gathered before any band writes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/parallel_for.h"
#include "platform/portable_elementary.h"
#include "plugins/morrow/deconvolution_solvers.h"
#include "plugins/morrow/sample_loops.h"

namespace corvex::morrow {
namespace {

constexpr std::int32_t kBandRows = 32;

// The normalised forward differences of `row`: vertical into v (towards `below`; none on
// the last row, below == nullptr), horizontal into h (none in the last column).
void Differences(const float* __restrict row, const float* __restrict below, std::int32_t w,
                 float e2, float* __restrict v, float* __restrict h) {
    auto normalise = [e2](float dy, float dx) {
        return static_cast<float>(1.0 / std::sqrt(double{e2} + double{dy} * dy + double{dx} * dx));
    };
    if (below != nullptr) {
        for (std::int32_t x = 0; x + 1 < w; ++x) {
            const float dy = below[x] - row[x];
            const float dx = row[x + 1] - row[x];
            const float n = normalise(dy, dx);
            v[x] = dy * n;
            h[x] = dx * n;
        }
        const float dy = below[w - 1] - row[w - 1];
        v[w - 1] = dy * normalise(dy, 0.0f);
    } else {
        for (std::int32_t x = 0; x + 1 < w; ++x) {
            const float dx = row[x + 1] - row[x];
            v[x] = 0.0f;
            h[x] = dx * normalise(0.0f, dx);
        }
        v[w - 1] = 0.0f;
    }
    h[w - 1] = 0.0f;
}

struct StepConstants {
    double tau;
    double lambda;
};

// One row of the step: c -= tau (a - g + lambda div), div = -(dv/dy + dh/dx) from the
// backward differences of the components; the first row and column have no divergence.
void StepRow(float* c, const float* a, const float* g, const float* v_above, const float* v,
             const float* h, std::int32_t w, bool first_row, StepConstants k) {
    const std::int32_t plain_end = first_row ? w : 1;
    for (std::int32_t x = 0; x < plain_end; ++x) {
        c[x] = static_cast<float>(c[x] - k.tau * (double{a[x]} - g[x]));
    }
    for (std::int32_t x = plain_end; x < w; ++x) {
        const auto div =
            static_cast<float>(-((double{v[x]} - v_above[x]) + (double{h[x]} - h[x - 1])));
        c[x] = static_cast<float>(c[x] - k.tau * (double{a[x]} - g[x] + k.lambda * div));
    }
}

}  // namespace

SolveOutcome DeconvolutionSolvers::TotalVariation(WorkPlane& g, const SolverSettings& s,
                                                  JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    TransformKernel();
    const float eps = 0.004f;
    const auto lambda = static_cast<float>(PortablePow(1.07, s.Smoothing / 1.5) / 100000.0);
    const auto tau = static_cast<float>(1.9 / (double{lambda} * 8.0 / eps + 1.0));
    const StepConstants constants{tau, lambda};
    const auto e2 = static_cast<float>(double{eps} * eps);
    const std::size_t n = g.SampleCount();
    const std::int32_t w = width_, h = height_;
    float* obs = g.Re();
    float* est = Take(z_, false).Re();  // the estimate C
    WorkPlane& a = x_;
    float* ar = a.Re();

    // A multiplied by a real factor per frequency: Re(H) or Re(H) squared.
    auto filter = [&](bool squared) {
        Forward(a);
        ParallelForRows(h, kRowTaskPixels, half_width_, [&](std::int64_t begin, std::int64_t end) {
            for (auto v = std::int32_t(begin); v < end; ++v) {
                float* __restrict re = a.Row(v);
                float* __restrict im = a.ImRow(v);
                const float* __restrict hr = spectrum_.Row(v);
                for (std::int32_t u = 0; u < half_width_; ++u) {
                    const float k = squared ? hr[u] * hr[u] : hr[u];
                    re[u] *= k;
                    im[u] *= k;
                }
            }
        });
        Inverse(a);
    };

    CopySamples(ar, obs, n);
    filter(false);
    // g takes the back-projection; the estimate and the first iteration's input start as g.
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) {
            const float start = obs[i];
            obs[i] = ar[i];
            est[i] = start;
            ar[i] = start;
        }
    });

    // Per band: the vertical components of the row above and of the current row, the
    // horizontal ones of the current row, and the start values of the row below the band.
    const std::int32_t bands = (h + kBandRows - 1) / kBandRows;
    band_rows_.resize(std::size_t(bands) * 4 * std::size_t(w));
    auto band_row = [&](std::int32_t band, int which) {
        return band_rows_.data() + (std::size_t(band) * 4 + std::size_t(which)) * std::size_t(w);
    };
    auto row_of = [w](float* plane, std::int32_t y) { return plane + std::size_t(y) * w; };

    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        filter(true);
        ParallelFor(bands, 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto band = std::int32_t(begin); band < end; ++band) {
                const std::int32_t y0 = band * kBandRows;
                const std::int32_t y1 = std::min(h, y0 + kBandRows);
                if (y0 > 0) {
                    Differences(row_of(est, y0 - 1), row_of(est, y0), w, e2, band_row(band, 0),
                                band_row(band, 2));
                }
                if (y1 < h) std::memcpy(band_row(band, 3), row_of(est, y1), sizeof(float) * w);
            }
        });
        const bool last = it == s.Iterations;
        ParallelFor(bands, 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto band = std::int32_t(begin); band < end; ++band) {
                const std::int32_t y0 = band * kBandRows;
                const std::int32_t y1 = std::min(h, y0 + kBandRows);
                float* v_above = band_row(band, 0);
                float* v = band_row(band, 1);
                float* hz = band_row(band, 2);
                for (std::int32_t y = y0; y < y1; ++y) {
                    const float* below = y + 1 == h    ? nullptr
                                         : y + 1 == y1 ? band_row(band, 3)
                                                       : row_of(est, y + 1);
                    float* c = row_of(est, y);
                    Differences(c, below, w, e2, v, hz);
                    StepRow(c, row_of(ar, y), row_of(obs, y), v_above, v, hz, w, y == 0, constants);
                    // The next iteration filters the new estimate.
                    if (!last) std::memcpy(row_of(ar, y), c, sizeof(float) * w);
                    std::swap(v_above, v);
                }
            }
        });
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    CopySamples(obs, est, n);
    return SolveOutcome::kDone;
}

}  // namespace corvex::morrow
