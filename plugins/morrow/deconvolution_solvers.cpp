#include "plugins/morrow/deconvolution_solvers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/fft_2d.h"
#include "platform/parallel_for.h"
#include "plugins/morrow/sample_loops.h"

namespace corvex::morrow {
namespace {

void Copy(float* dst, const float* src, std::size_t count) {
    ForSamples(count, [&](std::size_t b, std::size_t e) {
        std::memcpy(dst + b, src + b, (e - b) * sizeof(float));
    });
}

float Max0(float v) { return v > 0.0f ? v : 0.0f; }

}  // namespace

void MultiplySpectrum(float* target_re, float* target_im, const float* kernel_re,
                      const float* kernel_im, std::size_t count, bool conjugate) {
    if (conjugate) {
        for (std::size_t i = 0; i < count; ++i) {
            const float tr = target_re[i], ti = target_im[i];
            const float kr = kernel_re[i], ki = kernel_im[i];
            target_re[i] = tr * kr + ti * ki;
            target_im[i] = ti * kr - tr * ki;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const float tr = target_re[i], ti = target_im[i];
            const float kr = kernel_re[i], ki = kernel_im[i];
            target_re[i] = tr * kr - ti * ki;
            target_im[i] = ti * kr + tr * ki;
        }
    }
}

DeconvolutionSolvers::DeconvolutionSolvers(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), half_width_(width / 2 + 1) {}

WorkPlane& DeconvolutionSolvers::Take(WorkPlane& plane, bool with_imaginary) {
    if (plane.Empty() || (with_imaginary && plane.Im() == nullptr)) {
        plane = WorkPlane();  // release first: the new plane may need the memory
        plane = WorkPlane(width_, height_, with_imaginary);
    }
    return plane;
}

float* DeconvolutionSolvers::KernelPlane() { return Take(x_, true).Re(); }

double DeconvolutionSolvers::Sum(const float* plane) {
    row_values_.resize(std::size_t(height_));
    ParallelFor(height_, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const float* row = plane + std::size_t(y) * std::size_t(width_);
            double s = 0.0;
            for (std::int32_t x = 0; x < width_; ++x) s += row[x];
            row_values_[std::size_t(y)] = s;
        }
    });
    double total = 0.0;
    for (const double s : row_values_) total += s;
    return total;
}

float DeconvolutionSolvers::Max(const float* plane) {
    row_values_.resize(std::size_t(height_));
    ParallelFor(height_, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const float* row = plane + std::size_t(y) * std::size_t(width_);
            float m = row[0];
            for (std::int32_t x = 1; x < width_; ++x) m = std::max(m, row[x]);
            row_values_[std::size_t(y)] = m;
        }
    });
    float result = 0.0f;
    for (const double m : row_values_) result = std::max(result, static_cast<float>(m));
    return result;
}

void DeconvolutionSolvers::TransformKernel() {
    Take(x_, true);
    if (spectrum_.Empty()) spectrum_ = WorkPlane(half_width_, height_, true);
    math::ForwardRealFFT2D(x_.Re(), x_.Im(), width_, height_);
    ParallelFor(height_, 64, [&](std::int64_t begin, std::int64_t end) {
        for (auto v = std::int32_t(begin); v < end; ++v) {
            std::memcpy(spectrum_.Row(v), x_.Row(v), sizeof(float) * std::size_t(half_width_));
            std::memcpy(spectrum_.ImRow(v), x_.ImRow(v),
                        sizeof(float) * std::size_t(half_width_));
        }
    });
}

void DeconvolutionSolvers::Convolve(const WorkPlane& x, bool conjugate) {
    math::ForwardRealFFT2D(x.Re(), x.Im(), width_, height_);
    ParallelFor(height_, 16, [&](std::int64_t begin, std::int64_t end) {
        for (auto v = std::int32_t(begin); v < end; ++v) {
            MultiplySpectrum(x.Row(v), x.ImRow(v), spectrum_.Row(v), spectrum_.ImRow(v),
                             std::size_t(half_width_), conjugate);
        }
    });
    math::InverseRealFFT2D(x.Re(), x.Im(), width_, height_);
}

SolveOutcome DeconvolutionSolvers::Solve(WorkPlane& g, const SolverSettings& settings,
                                         JobSink& sink) {
    switch (settings.DeconType) {
        case TGDDeconvolutionType::GD_VC:
            return VanCittert(g, settings, sink);
        case TGDDeconvolutionType::GD_JVC:
            return JansenVanCittert(g, settings, sink);
        case TGDDeconvolutionType::GD_LW:
            return Landweber(g, settings, sink);
        case TGDDeconvolutionType::GD_LR:
            return LucyRichardson(g, settings, sink);
        case TGDDeconvolutionType::GD_ME:
            return MaximumEntropy(g, settings, sink);
        case TGDDeconvolutionType::GD_TV:
            return TotalVariation(g, settings, sink);
        case TGDDeconvolutionType::GD_WD:
            return WeightedDerivative(g, settings, sink);
    }
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::VanCittert(WorkPlane& g, const SolverSettings& s,
                                              JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const auto beta = static_cast<float>(s.Strength / 10.0);
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    const float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    Copy(f, obs, n);
    Copy(b, obs, n);
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const float v = Max0(
                    static_cast<float>(f[i] + double{beta} * (double{obs[i]} - b[i])));
                b[i] = v;
                f[i] = v;
            }
        });
        sink.Post(kIterationDone, 0, 0);
        if (sink.Terminated()) return SolveOutcome::kCancelled;
    }
    float* out = g.Re();
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) out[i] = Max0(b[i]);
    });
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::JansenVanCittert(WorkPlane& g, const SolverSettings& s,
                                                    JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const float top = Max(g.Re());
    // An image with no positive sample has no relaxation constant; it comes back unchanged.
    if (top == 0.0f) return SolveOutcome::kDone;
    const auto a = static_cast<float>(top * 0.5);
    const auto c = static_cast<float>(1.0 / (double{a} * a));
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    const float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    Copy(f, obs, n);
    Copy(b, obs, n);
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const auto t = static_cast<float>(double{b[i]} - a);
                const auto gamma = static_cast<float>(1.0 - double{t} * t * c);
                float v = static_cast<float>(f[i] + double{gamma} * (double{obs[i]} - b[i]));
                v = std::min(Max0(v), top);
                f[i] = v;
                b[i] = v;  // the next iteration blurs the new estimate
            }
        });
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    float* out = g.Re();
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) out[i] = Max0(f[i]);
    });
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::Landweber(WorkPlane& g, const SolverSettings& s,
                                             JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const float top = Max(g.Re());
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    const float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    Copy(f, obs, n);
    Copy(b, obs, n);
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) b[i] = obs[i] - b[i];
        });
        Convolve(x_, false);
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const float v = std::min(Max0(static_cast<float>(double{f[i]} + b[i])), top);
                b[i] = v;
                f[i] = v;
            }
        });
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    float* out = g.Re();
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) out[i] = Max0(b[i]);
    });
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::LucyRichardson(WorkPlane& g, const SolverSettings& s,
                                                  JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const float strength = s.Strength;
    const auto keep = static_cast<float>(1.0 - strength);
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    const float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    Copy(f, obs, n);
    Copy(b, obs, n);
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const float d = b[i] == 0.0f ? 1.0f : b[i];
                const auto q = static_cast<float>(double{obs[i]} / d);
                // A denominator so small that the quotient overflows counts as zero.
                b[i] = std::isfinite(q) ? q : obs[i];
            }
        });
        Convolve(x_, true);
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                float v = static_cast<float>(double{f[i]} * b[i]);
                v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
                f[i] = v;
                b[i] = v;  // the next iteration blurs the new estimate
            }
        });
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    float* out = g.Re();
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) {
            out[i] = static_cast<float>(double{out[i]} * keep + double{Max0(f[i])} * strength);
        }
    });
    return SolveOutcome::kDone;
}

}  // namespace corvex::morrow
