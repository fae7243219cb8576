// Maximum entropy and weighted derivative: solvers that work beyond a plain convolution
// per step.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/parallel_for.h"
#include "platform/portable_elementary.h"
#include "plugins/morrow/deconvolution_solvers.h"
#include "plugins/morrow/sample_loops.h"

namespace corvex::morrow {
namespace {

// Largest exponent whose exp is safely finite in float; above it the distribution is
// computed from exponents shifted by their maximum (the same distribution, without overflow).
constexpr float kLargestSafeExponent = 80.0f;

// exp(-2 pi i num / den), the angle reduced exactly in integers.
std::complex<double> PhaseOfTurns(std::int64_t num, std::int32_t den) {
    double c = 0.0, s = 0.0;
    PortableCosSinOfTurns(-(num % den), den, &c, &s);
    return {c, s};
}

}  // namespace

// The exponents lambda start at zero, whose correlation with the kernel is zero: the first
// distribution is uniform without a transform. log(g / c) = log(g) - log(c), so log(g) is
// taken once, into g, instead of once per iteration.
SolveOutcome DeconvolutionSolvers::MaximumEntropy(WorkPlane& g, const SolverSettings& s,
                                                  JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const std::size_t n = g.SampleCount();
    float* obs = g.Re();
    float* lambda = Take(y_, false).Re();
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) {
            if (obs[i] <= 0.0f) obs[i] = 1e-7f;
            lambda[i] = 0.0f;
        }
    });
    const auto sum_g = static_cast<float>(Sum(obs));
    float* log_obs = obs;  // g holds log(g) from here on; NaN marks a sample without one
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) {
            log_obs[i] = obs[i] >= 0.0f ? static_cast<float>(PortableLog(double{obs[i]}))
                                        : std::numeric_limits<float>::quiet_NaN();
        }
    });
    TransformKernel();
    WorkPlane& p = x_;
    WorkPlane& q = Take(z_, true);
    float* pr = p.Re();
    float* qr = q.Re();
    float c = 1.0f;
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        if (it == 1) {
            ForSamples(n, [&](std::size_t lo, std::size_t hi) {
                std::fill(qr + lo, qr + hi, 1.0f);  // exp(0)
            });
        } else {
            Forward(p);
            // Correlation with the kernel, the products taken in double.
            ParallelForRows(height_, kRowTaskPixels, half_width_,
                            [&](std::int64_t begin, std::int64_t end) {
                                for (auto v = std::int32_t(begin); v < end; ++v) {
                                    float* __restrict re = p.Row(v);
                                    float* __restrict im = p.ImRow(v);
                                    const float* __restrict kr = spectrum_.Row(v);
                                    const float* __restrict ki = spectrum_.ImRow(v);
                                    for (std::int32_t u = 0; u < half_width_; ++u) {
                                        const double tr = re[u], ti = im[u];
                                        re[u] = static_cast<float>(tr * kr[u] + ti * ki[u]);
                                        im[u] = static_cast<float>(ti * kr[u] - tr * ki[u]);
                                    }
                                }
                            });
            Inverse(p);
            const float top = Max(pr);
            const double shift = top > kLargestSafeExponent ? top : 0.0;
            ForSamples(n, [&](std::size_t lo, std::size_t hi) {
                for (std::size_t i = lo; i < hi; ++i) {
                    qr[i] = static_cast<float>(PortableExp(double{pr[i]} - shift));
                }
            });
        }
        const auto total = static_cast<float>(Sum(qr));
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const float v = qr[i] / total;
                pr[i] = v;
                qr[i] = v;
            }
        });
        Convolve(q, false);
        const auto sum_q = static_cast<float>(Sum(qr));
        c = sum_g / sum_q;
        const double log_c = PortableLog(double{c});
        const bool last = it == s.Iterations;
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const double lq = qr[i] > 0.0f ? PortableLog(double{qr[i]}) : 0.0;
                const double lg = std::isnan(log_obs[i]) ? 0.0 : log_obs[i] - log_c;
                const auto next = static_cast<float>(double{lambda[i]} + lg - lq);
                lambda[i] = next;
                if (!last) pr[i] = next;  // the next iteration's transform input
            }
        });
        sink.Post(kIterationDone, 0, 0);
        if (sink.Terminated()) return SolveOutcome::kCancelled;
    }
    if (s.Iterations < 1) {
        // No iteration ran: the estimate is the initial zero plane.
        std::memset(pr, 0, n * sizeof(float));
    }
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) obs[i] = pr[i] * c;
    });
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::WeightedDerivative(WorkPlane& g, const SolverSettings& s,
                                                      JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const auto a = static_cast<float>(s.Smoothing / 1000.0);
    TransformKernel();

    // The regularising plane L has five taps; written in this order at positions taken
    // modulo the plane's size, so on planes one or two samples wide later taps replace
    // earlier ones instead of landing outside the plane.
    struct Tap {
        std::int32_t x, y;
        float value;
    };
    const auto quarter = static_cast<float>(a * 0.25);
    const Tap written[] = {{0, 0, a},
                           {width_ - 1, 0, quarter},
                           {0, height_ - 1, quarter},
                           {1 % width_, 0, -quarter},
                           {0, 1 % height_, -quarter}};
    std::vector<Tap> taps;
    for (const Tap& t : written) {
        bool replaced = false;
        for (Tap& kept : taps) {
            if (kept.x == t.x && kept.y == t.y) {
                kept.value = t.value;
                replaced = true;
            }
        }
        if (!replaced) taps.push_back(t);
    }
    // Its spectrum, sum of value * exp(-2 pi i (u x / W + v y / H)), from per-column and
    // per-row phase tables.
    using Phase = std::complex<double>;
    std::vector<std::vector<Phase>> col_phase(taps.size()), row_phase(taps.size());
    for (std::size_t k = 0; k < taps.size(); ++k) {
        col_phase[k].resize(std::size_t(half_width_));
        row_phase[k].resize(std::size_t(height_));
        for (std::int32_t u = 0; u < half_width_; ++u) {
            col_phase[k][std::size_t(u)] = PhaseOfTurns(std::int64_t(u) * taps[k].x, width_);
        }
        for (std::int32_t v = 0; v < height_; ++v) {
            row_phase[k][std::size_t(v)] = PhaseOfTurns(std::int64_t(v) * taps[k].y, height_);
        }
    }

    WorkPlane& gp = x_;
    const std::size_t n = g.SampleCount();
    CopySamples(gp.Re(), g.Re(), n);
    Forward(gp);
    ParallelFor(height_, 16, [&](std::int64_t begin, std::int64_t end) {
        for (auto v = std::int32_t(begin); v < end; ++v) {
            float* re = gp.Row(v);
            float* im = gp.ImRow(v);
            const float* hr = spectrum_.Row(v);
            const float* hi = spectrum_.ImRow(v);
            MultiplySpectrum(re, im, hr, hi, std::size_t(half_width_), true);
            for (std::int32_t u = 0; u < half_width_; ++u) {
                Phase l = 0.0;
                for (std::size_t k = 0; k < taps.size(); ++k) {
                    l += double{taps[k].value} * col_phase[k][std::size_t(u)] *
                         row_phase[k][std::size_t(v)];
                }
                const auto lr = static_cast<float>(l.real());
                const auto li = static_cast<float>(l.imag());
                const double kr = hr[u], ki = hi[u];
                const auto dr = static_cast<float>(kr * kr - ki * ki + lr);
                const auto di = static_cast<float>(ki * kr + kr * ki + li);
                const auto m = static_cast<float>(double{dr} * dr + double{di} * di);
                if (m == 0.0f) {
                    re[u] = 0.0f;
                    im[u] = 0.0f;
                } else {
                    const double gr = re[u], gi = im[u];
                    re[u] = static_cast<float>((gr * dr + gi * di) / m);
                    im[u] = static_cast<float>((gi * dr - gr * di) / m);
                }
            }
        }
    });
    Inverse(gp);
    float* out = g.Re();
    const float* res = gp.Re();
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) out[i] = std::clamp(res[i], 0.0f, 1.0f);
    });
    return SolveOutcome::kDone;
}

}  // namespace corvex::morrow
