/*
 * Solves one plane with each of seven deconvolution methods, written out plainly as loops over
 * samples and one-dimensional transforms. Solve copies the row-major plane and kernel into
 * transform containers, picks the solver by DeconType, and copies the working plane back whether
 * or not the solver finished. A Context carries the size, the kernel plane and the sink. Each
 * solver transforms the kernel in place before using it, so one Context serves one solver call,
 * and Conv, Corr and Multiply are valid only after that. Solvers return false when the sink asks
 * to stop, checked at their start, after iterations, or both. All but WD post one message per
 * iteration.
 */
#include "literal_solvers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "math/fft_1d.h"
#include "math/fft_data_container.h"
#include "platform/portable_elementary.h"
#include "plugins/morrow/deconvolution_solvers.h"

namespace corvex::morrow::literal {
namespace {

using math::TFFTDataContainer;
using Plane = std::unique_ptr<TFFTDataContainer>;

// The two-dimensional transforms as full complex transforms of every row, then of every
// column, one line at a time through the one-dimensional transform. Forward treats the
// plane as purely real; inverse keeps only the real part of the result.
void TransformLines(TFFTDataContainer& x, bool inverse) {
    const std::int32_t w = x.Width(), h = x.Height();
    const auto transform = inverse ? math::InverseFFT1D : math::ForwardFFT1D;
    // One buffer, sized for the longer side, serves both the rows and the columns.
    std::vector<math::TSRComplex> line(std::size_t(std::max(w, h)));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t i = 0; i < w; ++i) {
            const image::TComplex v = x.GetComplexPixel(i, y);
            // On the forward pass the row reads take only the real part, so any imaginary data
            // left in the container is ignored.
            line[std::size_t(i)] = {v.Real, inverse ? v.Imag : 0.0f};
        }
        transform(line.data(), line.data(), w);
        for (std::int32_t i = 0; i < w; ++i) {
            x.SetComplexPixel(i, y, {line[std::size_t(i)].Re, line[std::size_t(i)].Im});
        }
    }
    // Columns read the row results, so every row must be finished first.
    for (std::int32_t i = 0; i < w; ++i) {
        for (std::int32_t y = 0; y < h; ++y) {
            const image::TComplex v = x.GetComplexPixel(i, y);
            line[std::size_t(y)] = {v.Real, v.Imag};
        }
        transform(line.data(), line.data(), h);
        for (std::int32_t y = 0; y < h; ++y) {
            if (inverse) {
                x.SetPixel(i, y, line[std::size_t(y)].Re);
            } else {
                x.SetComplexPixel(i, y, {line[std::size_t(y)].Re, line[std::size_t(y)].Im});
            }
        }
    }
}

void ForwardComplex(TFFTDataContainer& x) { TransformLines(x, false); }
void InverseComplex(TFFTDataContainer& x) { TransformLines(x, true); }

// Working state shared by a solver's steps: the plane size, the kernel plane it owns, and the sink
// it borrows.
struct Context {
    std::int32_t w, h;
    Plane psf;  // the kernel spectrum after TransformKernel
    JobSink& sink;

    // A fresh plane with both the real and the complex data zeroed, which WD's sparse stencil
    // relies on.
    Plane New() const {
        auto p = std::make_unique<TFFTDataContainer>(w, h, true);
        p->ZeroData();
        p->ZeroComplexData();
        return p;
    }
    void Fft(TFFTDataContainer& x) const { ForwardComplex(x); }
    void Ifft(TFFTDataContainer& x) const { InverseComplex(x); }
    // With conjugate set, the plane is multiplied by the conjugate kernel spectrum, turning
    // convolution into correlation; psf must already hold the spectrum.
    void Multiply(TFFTDataContainer& x, bool conjugate) const {
        MultiplySpectrum(x.ImageDataPtr(), x.ComplexDataPtr(), psf->ImageDataPtr(),
                         psf->ComplexDataPtr(), x.SampleCount(), conjugate);
    }
    // Convolution with the kernel by multiplying spectra; valid only after the solver has
    // transformed psf.
    void Conv(TFFTDataContainer& x) const {
        Fft(x);
        Multiply(x, false);
        Ifft(x);
    }
    void Corr(TFFTDataContainer& x) const {
        Fft(x);
        Multiply(x, true);
        Ifft(x);
    }
    // Visits every sample in row order, y outer and x inner; TV's in-place sweep depends on this
    // order.
    template <typename F>
    void Each(F f) const {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) f(x, y);
    }
    bool Stop() const { return sink.Terminated(); }
    void Post() const { sink.Post(kIterationDone, 0, 0); }
};

float Max0(float v) { return v > 0.0f ? v : 0.0f; }

// Each iteration sets the estimate to f + beta · (g - H f), clipped at 0, where H f is the
// convolved previous estimate. b holds the estimate and, after Conv, its blurred copy. With zero
// iterations the result is the input with negatives set to 0.
bool VC(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    if (c.Stop()) return false;
    // A Strength of 10 gives beta = 1, a full step on the residual.
    const auto beta = static_cast<float>(s.Strength / 10.0);
    Plane f = c.New(), b = c.New();
    c.Each([&](int x, int y) {
        f->SetPixel(x, y, g.GetPixel(x, y));
        b->SetPixel(x, y, g.GetPixel(x, y));
    });
    c.Fft(*c.psf);
    for (int it = 1; it <= s.Iterations; ++it) {
        c.Conv(*b);
        c.Each([&](int x, int y) {
            float v = static_cast<float>(f->GetPixel(x, y) +
                                         double{beta} * (double{g.GetPixel(x, y)} - b->GetPixel(x, y)));
            if (v < 0) v = 0;
            b->SetPixel(x, y, v);
            f->SetPixel(x, y, v);
        });
        // Posts before checking for a stop, so a stopped iteration still reports; JVC, LW, LR and
        // TV check first.
        c.Post();
        if (c.Stop()) return false;
    }
    c.Each([&](int x, int y) { g.SetPixel(x, y, Max0(b->GetPixel(x, y))); });
    return true;
}

float LargestSample(const TFFTDataContainer& g, const Context& c) {
    float m = 0.0f;
    c.Each([&](int x, int y) { m = std::max(m, g.GetPixel(x, y)); });
    return m;
}

// Steps like VC, but with a per-sample gain gamma = 1 - (H f - a)² / a², where a is half the
// largest input sample. The gain is full at a blurred value of a, zero at 0 and at 2a, and
// negative beyond. Estimates are clipped to [0, m].
bool JVC(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    if (c.Stop()) return false;
    Plane f = c.New(), b = c.New();
    c.Each([&](int x, int y) {
        f->SetPixel(x, y, g.GetPixel(x, y));
        b->SetPixel(x, y, g.GetPixel(x, y));
    });
    const float m = LargestSample(g, c);
    // A plane with no positive sample is returned unchanged, without iteration messages;
    // LargestSample starts at 0, so m is never negative.
    if (m == 0.0f) return true;
    const auto a = static_cast<float>(m * 0.5);
    const auto cc = static_cast<float>(1.0 / (double{a} * a));
    c.Fft(*c.psf);
    for (int it = 1; it <= s.Iterations; ++it) {
        // b is refreshed from f each iteration because Conv overwrites it.
        c.Each([&](int x, int y) { b->SetPixel(x, y, f->GetPixel(x, y)); });
        c.Conv(*b);
        c.Each([&](int x, int y) {
            const float bv = b->GetPixel(x, y);
            const auto t = static_cast<float>(double{bv} - a);
            // With m = 1, a = 0.5 and cc = 4. A blurred value of 0.25 gives t = -0.25 and gamma =
            // 1 - 0.0625 × 4 = 0.75.
            const auto gamma = static_cast<float>(1.0 - double{t} * t * cc);
            float v = static_cast<float>(f->GetPixel(x, y) +
                                         double{gamma} * (double{g.GetPixel(x, y)} - bv));
            if (v < 0) v = 0;
            if (v > m) v = m;
            f->SetPixel(x, y, v);
        });
        if (c.Stop()) return false;
        c.Post();
    }
    c.Each([&](int x, int y) { g.SetPixel(x, y, Max0(f->GetPixel(x, y))); });
    return true;
}

// Adds the residual g - H f, convolved once more with the kernel, to the estimate and clips the
// sum to [0, m], where m is the largest input sample. b carries the estimate between iterations,
// as in VC.
bool LW(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    if (c.Stop()) return false;
    Plane f = c.New(), b = c.New();
    c.Each([&](int x, int y) {
        f->SetPixel(x, y, g.GetPixel(x, y));
        b->SetPixel(x, y, g.GetPixel(x, y));
    });
    const float m = LargestSample(g, c);
    c.Fft(*c.psf);
    for (int it = 1; it <= s.Iterations; ++it) {
        c.Conv(*b);
        // b becomes the residual in place before the second convolution.
        c.Each([&](int x, int y) { b->SetPixel(x, y, g.GetPixel(x, y) - b->GetPixel(x, y)); });
        c.Conv(*b);
        c.Each([&](int x, int y) {
            float v = static_cast<float>(double{f->GetPixel(x, y)} + b->GetPixel(x, y));
            if (v < 0) v = 0;
            if (v > m) v = m;
            b->SetPixel(x, y, v);
            f->SetPixel(x, y, v);
        });
        if (c.Stop()) return false;
        c.Post();
    }
    c.Each([&](int x, int y) { g.SetPixel(x, y, Max0(b->GetPixel(x, y))); });
    return true;
}

// Multiplies the estimate by the correlation of g / H f with the kernel and clips it to [0, 1].
// The result is blended with the input by Strength: at 0.25 it is a quarter restored value and
// three quarters input.
bool LR(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    if (c.Stop()) return false;
    const float st = s.Strength;
    const auto s1 = static_cast<float>(1.0 - st);
    c.Fft(*c.psf);
    Plane f = c.New(), g0 = c.New(), b = c.New();
    c.Each([&](int x, int y) {
        f->SetPixel(x, y, g.GetPixel(x, y));
        g0->SetPixel(x, y, g.GetPixel(x, y));
    });
    for (int it = 1; it <= s.Iterations; ++it) {
        c.Each([&](int x, int y) { b->SetPixel(x, y, f->GetPixel(x, y)); });
        c.Conv(*b);
        c.Each([&](int x, int y) {
            float d = b->GetPixel(x, y);
            // A zero blurred value divides by 1 instead, leaving the input value itself as the
            // ratio there.
            if (d == 0.0f) d = 1.0f;
            b->SetPixel(x, y, static_cast<float>(double{g0->GetPixel(x, y)} / d));
        });
        c.Corr(*b);
        c.Each([&](int x, int y) {
            float v = static_cast<float>(double{f->GetPixel(x, y)} * b->GetPixel(x, y));
            v = std::min(std::max(v, 0.0f), 1.0f);
            f->SetPixel(x, y, v);
        });
        if (c.Stop()) return false;
        c.Post();
    }
    c.Each([&](int x, int y) {
        g.SetPixel(x, y, static_cast<float>(double{g0->GetPixel(x, y)} * s1 +
                                            double{Max0(f->GetPixel(x, y))} * st));
    });
    return true;
}

// Keeps a multiplier plane lambda. Each iteration correlates lambda with the kernel, exponentiates
// the result and normalises it to sum 1 into p, then blurs p into q. It sets cc to the ratio of
// the sums of g and q and adds log(g / cc) - log q to lambda. The output is p scaled by cc.
bool ME(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    float cc = 1.0f;
    Plane p = c.New(), lambda = c.New(), q = c.New();
    c.Each([&](int x, int y) {
        // Non-positive input is raised to 1e-7 in g itself, so the later logarithm of g / cc has a
        // positive argument.
        if (g.GetPixel(x, y) <= 0.0f) g.SetPixel(x, y, 1e-7f);
        lambda->SetPixel(x, y, 0.0f);
    });
    c.Fft(*c.psf);
    for (int it = 1; it <= s.Iterations; ++it) {
        c.Each([&](int x, int y) { p->SetPixel(x, y, lambda->GetPixel(x, y)); });
        c.Fft(*p);
        c.Each([&](int x, int y) {
            // Multiplies by the conjugate of the kernel spectrum by hand: (tr + i·ti)(kr - i·ki).
            const image::TComplex t = p->GetComplexPixel(x, y);
            const image::TComplex k = c.psf->GetComplexPixel(x, y);
            p->SetComplexPixel(
                x, y,
                {static_cast<float>(double{t.Real} * k.Real + double{t.Imag} * k.Imag),
                 static_cast<float>(double{t.Imag} * k.Real - double{t.Real} * k.Imag)});
        });
        c.Ifft(*p);
        float sum = 0.0f;
        c.Each([&](int x, int y) {
            const auto e = static_cast<float>(PortableExp(double{p->GetPixel(x, y)}));
            p->SetPixel(x, y, e);
            sum += e;
        });
        c.Each([&](int x, int y) {
            p->SetPixel(x, y, static_cast<float>(double{p->GetPixel(x, y)} / sum));
        });
        c.Each([&](int x, int y) { q->SetPixel(x, y, p->GetPixel(x, y)); });
        c.Conv(*q);
        float sg = 0.0f, sq = 0.0f;
        c.Each([&](int x, int y) {
            sg += g.GetPixel(x, y);
            sq += q->GetPixel(x, y);
        });
        // With a sum of 10 over g and 2 over q, cc = 5.
        cc = static_cast<float>(double{sg} / sq);
        c.Each([&](int x, int y) {
            const float qv = q->GetPixel(x, y);
            const float gv = g.GetPixel(x, y);
            const double lq = qv > 0 ? PortableLog(double{qv}) : 0.0;
            const double lg = gv >= 0 ? PortableLog(double{gv} / cc) : 0.0;
            lambda->SetPixel(x, y, static_cast<float>(lambda->GetPixel(x, y) + lg - lq));
        });
        c.Post();
        if (c.Stop()) return false;
    }
    c.Each([&](int x, int y) {
        g.SetPixel(x, y, static_cast<float>(double{p->GetPixel(x, y)} * cc));
    });
    return true;
}

// Gradient descent on the estimate cp. g is first replaced by the input filtered with the real
// part of the kernel spectrum. Each iteration subtracts tau × (cp filtered with that real part
// squared, minus g, plus lambda × div) from cp, where div comes from the normalised gradient of
// cp.
bool TV(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    if (c.Stop()) return false;
    Plane a = c.New(), b = c.New(), cp = c.New(), k = c.New();
    c.Fft(*c.psf);
    c.Each([&](int x, int y) { k->SetComplexPixel(x, y, c.psf->GetComplexPixel(x, y)); });
    const float eps = 0.004f;
    // A Smoothing of 10 gives lambda = 1.07^(10 / 1.5) / 100000 ≈ 1.57e-5, and tau = 1.9 /
    // (1.57e-5 × 8 / 0.004 + 1) ≈ 1.84.
    const auto lambda = static_cast<float>(PortablePow(1.07, s.Smoothing / 1.5) / 100000.0);
    const auto tau = static_cast<float>(1.9 / (double{lambda} * 8.0 / eps + 1.0));
    c.Each([&](int x, int y) {
        cp->SetPixel(x, y, g.GetPixel(x, y));
        a->SetPixel(x, y, g.GetPixel(x, y));
    });
    c.Fft(*a);
    c.Each([&](int x, int y) {
        const image::TComplex t = a->GetComplexPixel(x, y);
        // Only the real part of the kernel spectrum is used as the filter.
        const float hr = c.psf->GetPixel(x, y);
        a->SetComplexPixel(x, y, {static_cast<float>(double{t.Real} * hr),
                                  static_cast<float>(double{t.Imag} * hr)});
    });
    c.Ifft(*a);
    c.Each([&](int x, int y) { g.SetPixel(x, y, a->GetPixel(x, y)); });
    // k keeps Re² in its real part, the only part read later.
    c.Each([&](int x, int y) {
        const image::TComplex t = k->GetComplexPixel(x, y);
        k->SetComplexPixel(x, y, {static_cast<float>(double{t.Real} * t.Real),
                                  static_cast<float>(double{t.Real} * t.Imag)});
    });
    const int w = c.w, h = c.h;
    for (int it = 1; it <= s.Iterations; ++it) {
        c.Each([&](int x, int y) { a->SetPixel(x, y, cp->GetPixel(x, y)); });
        c.Fft(*a);
        c.Each([&](int x, int y) {
            const image::TComplex t = a->GetComplexPixel(x, y);
            const float kr = k->GetPixel(x, y);
            a->SetComplexPixel(x, y, {static_cast<float>(double{t.Real} * kr),
                                      static_cast<float>(double{t.Imag} * kr)});
        });
        c.Ifft(*a);
        const auto e2 = static_cast<float>(double{eps} * eps);
        c.Each([&](int x, int y) {
            // cp is updated in place, but each pixel reads cp only at and after its own position,
            // which still holds the previous iteration's values.
            const float cv = cp->GetPixel(x, y);
            // Forward differences, zero on the last row and column; the normalised pair is stored
            // in b, dy as the real part and dx as the imaginary part.
            const float dy =
                y < h - 1 ? static_cast<float>(double{cp->GetPixel(x, y + 1)} - cv) : 0.0f;
            const float dx =
                x < w - 1 ? static_cast<float>(double{cp->GetPixel(x + 1, y)} - cv) : 0.0f;
            const auto n = static_cast<float>(
                1.0 / std::sqrt(double{e2} + double{dy} * dy + double{dx} * dx));
            b->SetComplexPixel(x, y, {static_cast<float>(double{dy} * n),
                                      static_cast<float>(double{dx} * n)});
            float div = 0.0f;
            // The backward differences of b read the entries above and to the left, written
            // earlier in this same sweep; the first row and column get no divergence term.
            if (x > 0 && y > 0) {
                div = static_cast<float>(
                    -((double{b->GetComplexPixel(x, y).Real} - b->GetComplexPixel(x, y - 1).Real) +
                      (double{b->GetComplexPixel(x, y).Imag} - b->GetComplexPixel(x - 1, y).Imag)));
            }
            cp->SetPixel(x, y, static_cast<float>(cv - double{tau} * (double{a->GetPixel(x, y)} -
                                                                      g.GetPixel(x, y) +
                                                                      double{lambda} * div)));
        });
        if (c.Stop()) return false;
        c.Post();
    }
    // The result goes out without clipping.
    c.Each([&](int x, int y) { g.SetPixel(x, y, cp->GetPixel(x, y)); });
    return true;
}

// A single frequency-domain step with no iterations and no messages. The input spectrum times the
// conjugate kernel spectrum is divided by the complex square of the kernel spectrum plus the
// spectrum of a small stencil scaled by Smoothing. The result is clamped to [0, 1].
bool WD(TFFTDataContainer& g, const SolverSettings& s, Context& c) {
    if (c.Stop()) return false;
    Plane gp = c.New(), l = c.New();
    const auto a = static_cast<float>(s.Smoothing / 1000.0);
    c.Fft(*c.psf);
    // A Smoothing of 10 gives a = 0.01 and q = 0.0025. The stencil puts a at the origin and -q on
    // its right and lower neighbours, while q sits at the far column and row, which wrap around to
    // its left and upper sides.
    const auto q = static_cast<float>(a * 0.25);
    l->SetPixel(0, 0, a);
    l->SetPixel(c.w - 1, 0, q);
    l->SetPixel(0, c.h - 1, q);
    // The modulo keeps the index inside a plane one sample wide or high. With width 1, the writes
    // to (w - 1, 0) and (1, 0) both land on (0, 0), which ends at -q as the last value written.
    l->SetPixel(1 % c.w, 0, -q);
    l->SetPixel(0, 1 % c.h, -q);
    c.Fft(*l);
    c.Each([&](int x, int y) { gp->SetPixel(x, y, g.GetPixel(x, y)); });
    c.Fft(*gp);
    c.Multiply(*gp, true);
    c.Each([&](int x, int y) {
        const image::TComplex hk = c.psf->GetComplexPixel(x, y);
        const image::TComplex lv = l->GetComplexPixel(x, y);
        const image::TComplex gv = gp->GetComplexPixel(x, y);
        const double hr = hk.Real, hi = hk.Imag;
        const auto dr = static_cast<float>(hr * hr - hi * hi + lv.Real);
        const auto di = static_cast<float>(hi * hr + hr * hi + lv.Imag);
        const auto m = static_cast<float>(double{dr} * dr + double{di} * di);
        // A denominator that is zero in float gives zero there instead of dividing.
        if (m == 0.0f) {
            gp->SetComplexPixel(x, y, {0.0f, 0.0f});
        } else {
            // Multiplies by conj(d) / |d|², which divides gp by d.
            gp->SetComplexPixel(
                x, y,
                {static_cast<float>((double{gv.Real} * dr + double{gv.Imag} * di) / m),
                 static_cast<float>((double{gv.Imag} * dr - double{gv.Real} * di) / m)});
        }
    });
    c.Ifft(*gp);
    c.Each([&](int x, int y) { g.SetPixel(x, y, std::clamp(gp->GetPixel(x, y), 0.0f, 1.0f)); });
    return true;
}

}  // namespace

// Runs the solver chosen by settings.DeconType on g, a row-major width × height plane, with the
// kernel laid out the same way, and returns its result. g is overwritten from the working plane in
// every case. A stopped run leaves whatever the solver had written, and a type outside the seven
// returns false with g as given.
bool Solve(std::vector<float>& g, std::int32_t width, std::int32_t height,
           const std::vector<float>& kernel, const SolverSettings& settings, JobSink& sink) {
    // psf can only be made once w and h are set, hence the two steps.
    Context c{width, height, nullptr, sink};
    c.psf = c.New();
    TFFTDataContainer plane(width, height, true);
    // Only the complex half needs zeroing, because every real sample is set just below.
    plane.ZeroComplexData();
    c.Each([&](int x, int y) {
        c.psf->SetPixel(x, y, kernel[std::size_t(y) * width + x]);
        plane.SetPixel(x, y, g[std::size_t(y) * width + x]);
    });
    bool done = false;
    switch (settings.DeconType) {
        case TGDDeconvolutionType::GD_VC: done = VC(plane, settings, c); break;
        case TGDDeconvolutionType::GD_JVC: done = JVC(plane, settings, c); break;
        case TGDDeconvolutionType::GD_LW: done = LW(plane, settings, c); break;
        case TGDDeconvolutionType::GD_LR: done = LR(plane, settings, c); break;
        case TGDDeconvolutionType::GD_ME: done = ME(plane, settings, c); break;
        case TGDDeconvolutionType::GD_TV: done = TV(plane, settings, c); break;
        case TGDDeconvolutionType::GD_WD: done = WD(plane, settings, c); break;
    }
    c.Each([&](int x, int y) { g[std::size_t(y) * width + x] = plane.GetPixel(x, y); });
    return done;
}

}  // namespace corvex::morrow::literal
