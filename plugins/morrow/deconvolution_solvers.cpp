/*
 * Runs the iterative deconvolution solvers on one extended plane g, against a kernel that the
 * caller writes into x_ through KernelPlane. TransformKernel turns that kernel into the half-width
 * spectrum_ and frees x_ to hold the plane each solver blurs in place, while y_ keeps the estimate
 * f. Convolve then costs one forward transform, one spectrum product and one inverse transform.
 * Solve dispatches to one solver by the settings' type, and each solver checks the sink before any
 * work and again after every iteration. Sum and Max share row_values_ and supply the solvers'
 * constants and clamps.
 */
#include "plugins/morrow/deconvolution_solvers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "math/fft_2d.h"
#include "platform/parallel_for.h"
#include "plugins/morrow/sample_loops.h"

namespace corvex::morrow {
namespace {

// NaN compares false, so a NaN sample becomes 0.
float Max0(float v) { return v > 0.0f ? v : 0.0f; }

// One operation on two floats taken in double and rounded to float gives the float
// operation's own result (double holds more than twice float's precision), so the single
// products, quotients and sums below are written in float, where they vectorise.

// b := obs / b, a zero denominator counting as one; a denominator so small that the
// quotient overflows counts as zero too.
void Quotient(const float* __restrict obs, float* __restrict b, std::size_t count) {
    // A quotient that overflows to infinity, or is NaN, fails the test below and keeps obs[i], as
    // a denominator of one would: obs 1 over b 1e-39 gives 1.
    constexpr float kLargest = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < count; ++i) {
        // A zero blurred value would give infinity or NaN; counting it as one leaves obs[i] in b,
        // so obs 2 over b 0 gives 2.
        const float d = b[i] == 0.0f ? 1.0f : b[i];
        const float q = obs[i] / d;
        b[i] = std::fabs(q) <= kLargest ? q : obs[i];
    }
}

// a := b := source.
void CopyTwice(float* a, float* b, const float* source, std::size_t count) {
    ForSamples(count, [&](std::size_t lo, std::size_t hi) {
        std::memcpy(a + lo, source + lo, (hi - lo) * sizeof(float));
        std::memcpy(b + lo, source + lo, (hi - lo) * sizeof(float));
    });
}

// out := max(in, 0), the result of a run without iterations.
void ClampBelowZero(float* out, const float* in, std::size_t count) {
    ForSamples(count, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) out[i] = Max0(in[i]);
    });
}

}  // namespace

void MultiplySpectrum(float* __restrict target_re, float* __restrict target_im,
                      const float* __restrict kernel_re, const float* __restrict kernel_im,
                      std::size_t count, bool conjugate) {
    // The conjugate branch is the correlation product: (tr + i ti)(kr - i ki) has real part tr kr
    // + ti ki and imaginary part ti kr - tr ki.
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

// Spectra keep width / 2 + 1 columns: width 7 keeps columns 0 to 3, width 8 keeps 0 to 4.
DeconvolutionSolvers::DeconvolutionSolvers(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), half_width_(width / 2 + 1) {}

WorkPlane& DeconvolutionSolvers::Take(WorkPlane& plane, bool with_imaginary) {
    // A plane that already has an imaginary part is kept when only a real one is asked for.
    // Reallocation happens only when the plane is empty or lacks a required imaginary part, so
    // contents survive between calls of the same size.
    if (plane.Empty() || (with_imaginary && plane.Im() == nullptr)) {
        plane = WorkPlane();  // release first: the new plane may need the memory
        plane = WorkPlane(width_, height_, with_imaginary);
    }
    return plane;
}

float* DeconvolutionSolvers::KernelPlane() {
    // Checked before Take, because Take allocates x_ and it would no longer look empty; the
    // parallel touch runs only on first allocation.
    const bool fresh = x_.Empty();
    WorkPlane& x = Take(x_, true);
    // The caller writes the kernel on one thread; the pages are faulted in by all.
    if (fresh) TouchInParallel(x.Re(), x.SampleCount());
    return x.Re();
}

// Eight running sums and maxima per row, combined in a fixed order: the loops vectorise
// and the result does not depend on the number of threads.
constexpr int kLanes = 8;

double DeconvolutionSolvers::Sum(const float* plane) {
    // Each row's total goes into its own slot, so threads never share a sum, and the rows are then
    // added in row order. With width 10, samples 0 to 7 feed the eight lanes, samples 8 and 9 go
    // to s, and the lanes are added last.
    row_values_.resize(std::size_t(height_));
    ParallelForRows(height_, kRowTaskPixels, width_, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const float* row = plane + std::size_t(y) * std::size_t(width_);
            double lanes[kLanes] = {};
            std::int32_t x = 0;
            for (; x + kLanes <= width_; x += kLanes) {
                for (int k = 0; k < kLanes; ++k) lanes[k] += row[x + k];
            }
            double s = 0.0;
            for (; x < width_; ++x) s += row[x];
            for (const double lane : lanes) s += lane;
            row_values_[std::size_t(y)] = s;
        }
    });
    double total = 0.0;
    for (const double s : row_values_) total += s;
    return total;
}

float DeconvolutionSolvers::Max(const float* plane) {
    row_values_.resize(std::size_t(height_));
    ParallelForRows(height_, kRowTaskPixels, width_, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const float* row = plane + std::size_t(y) * std::size_t(width_);
            float lanes[kLanes];
            // Lanes start at the row's first sample, which is a valid candidate; a row needs at
            // least one sample.
            std::fill(lanes, lanes + kLanes, row[0]);
            std::int32_t x = 0;
            for (; x + kLanes <= width_; x += kLanes) {
                for (int k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], row[x + k]);
            }
            float m = row[0];
            for (; x < width_; ++x) m = std::max(m, row[x]);
            for (const float lane : lanes) m = std::max(m, lane);
            row_values_[std::size_t(y)] = m;
        }
    });
    // The result starts at 0, so a plane with no positive sample gives 0, never a negative
    // maximum; JansenVanCittert relies on this.
    float result = 0.0f;
    for (const double m : row_values_) result = std::max(result, static_cast<float>(m));
    return result;
}

void DeconvolutionSolvers::Forward(const WorkPlane& x) {
    // The plan is built on the first transform and reused by every later one at this size.
    if (!plan_) plan_ = std::make_unique<math::Fft2DPlan>(width_, height_);
    plan_->ForwardReal(x.Re(), x.Im());
}

void DeconvolutionSolvers::Inverse(const WorkPlane& x) {
    if (!plan_) plan_ = std::make_unique<math::Fft2DPlan>(width_, height_);
    plan_->InverseReal(x.Re(), x.Im());
}

void DeconvolutionSolvers::TransformKernel() {
    // Makes sure x_ exists with an imaginary part for the in-place transform. After the transform
    // x_ no longer holds the kernel, so every Solve needs the kernel written again.
    Take(x_, true);
    if (spectrum_.Empty()) {
        // Allocated once; later calls overwrite it.
        spectrum_ = WorkPlane(half_width_, height_, true);
    }
    Forward(x_);
    ParallelForRows(
        height_, kRowTaskPixels, half_width_, [&](std::int64_t begin, std::int64_t end) {
            for (auto v = std::int32_t(begin); v < end; ++v) {
                // Only the first half_width_ columns of each transformed row are kept; the rest
                // follow from the Hermitian symmetry.
                std::memcpy(spectrum_.Row(v), x_.Row(v), sizeof(float) * std::size_t(half_width_));
                std::memcpy(spectrum_.ImRow(v), x_.ImRow(v),
                            sizeof(float) * std::size_t(half_width_));
            }
        });
}

void DeconvolutionSolvers::SquareSpectrum() {
    ParallelForRows(height_, kRowTaskPixels, half_width_,
                    [&](std::int64_t begin, std::int64_t end) {
                        for (auto v = std::int32_t(begin); v < end; ++v) {
                            float* re = spectrum_.Row(v);
                            float* im = spectrum_.ImRow(v);
                            for (std::int32_t u = 0; u < half_width_; ++u) {
                                // Squared in double as (kr + i ki)^2 = kr^2 - ki^2 + 2 i kr ki,
                                // each part rounded once to float.
                                const double kr = re[u], ki = im[u];
                                re[u] = static_cast<float>(kr * kr - ki * ki);
                                im[u] = static_cast<float>(2.0 * kr * ki);
                            }
                        }
                    });
}

void DeconvolutionSolvers::Convolve(const WorkPlane& x, bool conjugate) {
    // The product covers only the kept columns; the real inverse rebuilds the full plane in
    // x.Re().
    Forward(x);
    ParallelForRows(
        height_, kRowTaskPixels, half_width_, [&](std::int64_t begin, std::int64_t end) {
            for (auto v = std::int32_t(begin); v < end; ++v) {
                MultiplySpectrum(x.Row(v), x.ImRow(v), spectrum_.Row(v), spectrum_.ImRow(v),
                                 std::size_t(half_width_), conjugate);
            }
        });
    Inverse(x);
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
    // A type without a case here leaves g untouched and reports kDone.
    return SolveOutcome::kDone;
}

// The iterative solvers below keep the estimate f apart from the plane b that is blurred in
// place. Each update reads and writes f at the same sample (so the loop vectorises without
// an overlap check); the last update writes the result straight into g.

SolveOutcome DeconvolutionSolvers::VanCittert(WorkPlane& g, const SolverSettings& s,
                                              JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    // Strength is scaled by a tenth and rounded to float, so strength 5 gives beta 0.5.
    const double beta = static_cast<float>(s.Strength / 10.0);
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    // The blur input b and the estimate f both start as the observation.
    CopyTwice(b, f, obs, n);
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        // b becomes conv(f). The step then adds beta times the residual obs - conv(f) and clamps
        // the result below at zero.
        Convolve(x_, false);
        const bool last = it == s.Iterations;
        UpdateEstimate(
            n, last, f, b, obs,
            [=](std::size_t i) {
                return Max0(static_cast<float>(f[i] + beta * (obs[i] - double{b[i]})));
            },
            kLastEstimate);
        // Posted before the stop check, so an iteration that finished just before a stop is still
        // reported.
        sink.Post(kIterationDone, 0, 0);
        if (sink.Terminated()) return SolveOutcome::kCancelled;
    }
    // With no iteration g still holds the observation, and the result is only that observation
    // clamped at zero.
    if (s.Iterations < 1) ClampBelowZero(obs, obs, n);
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::JansenVanCittert(WorkPlane& g, const SolverSettings& s,
                                                    JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    // Max never returns below 0, so top == 0 means no positive sample; a would then be 0 and c
    // infinite.
    const float top = Max(g.Re());
    // An image with no positive sample has no relaxation constant; it comes back unchanged.
    if (top == 0.0f) return SolveOutcome::kDone;
    const auto a = static_cast<float>(top * 0.5);
    // gamma = 1 - (b - a)^2 / a^2 is 1 at b = a and 0 at b = 0 and b = top. With top 1, a = 0.5
    // and c = 4, and b = 0.25 gives gamma 1 - 0.0625 * 4 = 0.75.
    const auto c = static_cast<float>(1.0 / (double{a} * a));
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    CopyTwice(b, f, obs, n);
    auto step = [=](std::size_t i) {
        const float t = b[i] - a;
        const auto gamma = static_cast<float>(1.0 - double{t} * t * c);
        const auto v = static_cast<float>(f[i] + double{gamma} * (obs[i] - double{b[i]}));
        // Every estimate stays within [0, top].
        return std::min(Max0(v), top);
    };
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        const bool last = it == s.Iterations;
        UpdateEstimate(n, last, f, b, obs, step, kLastEstimate);
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    if (s.Iterations < 1) ClampBelowZero(obs, obs, n);
    return SolveOutcome::kDone;
}

// Each step adds conv(obs - conv(f)) = conv(obs) - conv(conv(f)) to f: conv(obs) is taken
// once, into g, and every iteration then needs one transform pair, with the squared kernel
// spectrum, instead of two.
SolveOutcome DeconvolutionSolvers::Landweber(WorkPlane& g, const SolverSettings& s,
                                             JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    float* obs = g.Re();
    // Taken before g is overwritten with conv(obs); it caps every estimate.
    const float top = Max(obs);
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    const std::size_t n = g.SampleCount();
    CopySamples(b, obs, n);
    // b := conv(obs), computed with the plain spectrum before it is squared.
    Convolve(x_, false);
    ForSamples(n, [&](std::size_t lo, std::size_t hi) {
        // A three-way rotation: f gets the observation, g gets conv(obs), and b gets the
        // observation as the first iteration's blur input.
        for (std::size_t i = lo; i < hi; ++i) {
            f[i] = obs[i];
            obs[i] = b[i];  // g holds conv(obs) from here on
            b[i] = f[i];
        }
    });
    // From here on Convolve applies the kernel twice, so each iteration's b is conv(conv(f)).
    SquareSpectrum();
    const float* blurred_obs = obs;
    auto step = [=](std::size_t i) {
        return std::min(Max0(static_cast<float>(f[i] + (double{blurred_obs[i]} - b[i]))), top);
    };
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        const bool last = it == s.Iterations;
        UpdateEstimate(n, last, f, b, obs, step, kLastEstimate);
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    // g now holds conv(obs), so with no iteration the clamp reads the observation from f.
    if (s.Iterations < 1) ClampBelowZero(obs, f, n);
    return SolveOutcome::kDone;
}

SolveOutcome DeconvolutionSolvers::LucyRichardson(WorkPlane& g, const SolverSettings& s,
                                                  JobSink& sink) {
    if (sink.Terminated()) return SolveOutcome::kCancelled;
    const double strength = s.Strength;
    // keep = 1 - strength, rounded to float, so strength 0.8 gives 0.2.
    const double keep = static_cast<float>(1.0 - strength);
    TransformKernel();
    float* f = Take(y_, false).Re();
    float* b = x_.Re();
    float* obs = g.Re();
    const std::size_t n = g.SampleCount();
    CopyTwice(b, f, obs, n);
    // The multiplicative update f times the correlation of obs / conv(f), clamped to [0, 1].
    auto step = [=](std::size_t i) { return std::clamp(f[i] * b[i], 0.0f, 1.0f); };
    for (std::int32_t it = 1; it <= s.Iterations; ++it) {
        Convolve(x_, false);
        // b holds conv(f) here; Quotient turns it into obs / conv(f), one chunk of samples at a
        // time.
        ForSamples(n, [&](std::size_t lo, std::size_t hi) { Quotient(obs + lo, b + lo, hi - lo); });
        // The conjugate spectrum correlates the ratio with the kernel.
        Convolve(x_, true);
        const bool last = it == s.Iterations;
        // On the last iteration the final value v is blended with the observation: obs 0.5 and v
        // 0.9 at strength 0.8 give 0.5 * 0.2 + 0.9 * 0.8 = 0.82.
        UpdateEstimate(n, last, f, b, obs, step, [=](std::size_t i, float v) {
            return static_cast<float>(obs[i] * keep + v * strength);
        });
        if (sink.Terminated()) return SolveOutcome::kCancelled;
        sink.Post(kIterationDone, 0, 0);
    }
    // With no iteration the same blend is made, using the observation clamped at zero as the
    // result.
    if (s.Iterations < 1) {
        ForSamples(n, [&](std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                obs[i] = static_cast<float>(obs[i] * keep + Max0(obs[i]) * strength);
            }
        });
    }
    return SolveOutcome::kDone;
}

}  // namespace corvex::morrow
