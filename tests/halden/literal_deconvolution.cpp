/*
 * Plain reference versions of the blur and the five deconvolution methods. BuildKernel samples a
 * 25-tap point spread function centred on index 12. ConvolveRow and ConvolveColumn apply it with
 * the edge pixel repeated, and Blur chains them through a scratch plane. Run picks the method from
 * the settings, adds one to the caller's report counter per iteration and returns the result
 * plane, sometimes rewriting the observed luminance on the way. Each arithmetic step widens to
 * double and rounds back to float, so the order of float roundings is fixed step by step.
 */
#include "tests/halden/literal_deconvolution.h"

#include <algorithm>
#include <cmath>

#include "platform/portable_elementary.h"

namespace corvex::halden::literal {

// Only taps 0 to 24 are written, for offsets d from -12 to 12; the rest of the 128-entry array
// stays zero. Each of the four shapes gives 1 at d = 0; for example a Gaussian of width 2 at d = 2
// gives exp(-4 / 8) = exp(-0.5), about 0.607. A type with no case here leaves every tap, and so
// the sum, at zero.
Kernel BuildKernel(math::TPSFType type, float w_in) {
    Kernel kernel;
    const double w = w_in;
    for (int i = 0; i <= 24; ++i) {
        const double d = i - 12;
        switch (type) {
            case math::TPSFType::PSF_GAUSSIAN:
                kernel.k[i] = static_cast<float>(PortableExp(-(d * d) / (w * w * 2)));
                break;
            case math::TPSFType::PSF_EXPONENTIAL:
                kernel.k[i] = static_cast<float>(PortableExp((0 - std::fabs(d) / w) / w));
                break;
            case math::TPSFType::PSF_LORENTZIAN:
                kernel.k[i] = static_cast<float>(1 / (std::pow(d * d / w, 2) + 1));
                break;
            case math::TPSFType::PSF_CAUCHY:
                kernel.k[i] = static_cast<float>(w * (w / (d * d + w * w)));
                break;
            default:
                break;
        }
    }
    // The sum is taken in index order, rounding to float after each addition, so it matches a
    // float accumulator exactly.
    kernel.sum = 0;
    for (int i = 0; i <= 24; ++i) {
        kernel.sum = static_cast<float>(static_cast<double>(kernel.sum) + kernel.k[i]);
    }
    return kernel;
}

// Out-of-range columns are clamped to the border, so at x = 0 the twelve left taps all read column
// 0. The sum is normalised by one float multiply with the reciprocal, not by a division. Only row
// `row` of `dst` is written, and `dst` must be a different plane from `src`, since later taps read
// pixels that earlier ones would have overwritten.
void ConvolveRow(std::int32_t row, const Kernel& kernel, const Plane& src, Plane& dst) {
    const float inv = static_cast<float>(1.0 / static_cast<double>(kernel.sum));
    for (std::int32_t x = 0; x < src.width; ++x) {
        float s = 0;
        for (int j = -12; j <= 12; ++j) {
            const std::int32_t xx = std::clamp(x + j, 0, src.width - 1);
            const float p = static_cast<float>(static_cast<double>(src.at(xx, row)) *
                                               static_cast<double>(kernel.k[j + 12]));
            s = static_cast<float>(static_cast<double>(s) + static_cast<double>(p));
        }
        dst.at(x, row) = s * inv;
    }
}

// Same as ConvolveRow down one column: rows above and below the plane repeat the first or last
// row, and each output is the weighted sum times the float reciprocal of the tap sum.
void ConvolveColumn(std::int32_t column, const Kernel& kernel, const Plane& src, Plane& dst) {
    const float inv = static_cast<float>(1.0 / static_cast<double>(kernel.sum));
    for (std::int32_t y = 0; y < src.height; ++y) {
        float s = 0;
        for (int j = -12; j <= 12; ++j) {
            const std::int32_t yy = std::clamp(y + j, 0, src.height - 1);
            const float p = static_cast<float>(static_cast<double>(src.at(column, yy)) *
                                               static_cast<double>(kernel.k[j + 12]));
            s = static_cast<float>(static_cast<double>(s) + static_cast<double>(p));
        }
        dst.at(column, y) = s * inv;
    }
}

// The row pass writes only into the scratch plane `t`, and the column pass reads only `t`, so
// `dst` may be `src` itself, which the methods below rely on. `dst` must already have `src`'s
// size, since `at` indexes it with `src`'s coordinates.
void Blur(const Kernel& kernel, const Plane& src, Plane& dst) {
    Plane t(src.width, src.height);
    for (std::int32_t y = 0; y < src.height; ++y) ConvolveRow(y, kernel, src, t);
    for (std::int32_t x = 0; x < src.width; ++x) ConvolveColumn(x, kernel, t, dst);
}

namespace {

// The ceiling is 1.15 times the observed value; anything above it keeps a ten-thousandth of its
// excess. Example: y = 0.4 gives a ceiling of 0.46, and v = 0.56 becomes 0.46 + 0.1 × 0.0001 =
// 0.46001.
float Halo(float v_in, float y) {
    const double h = static_cast<double>(y) + static_cast<double>(y) * 0.15;
    double v = v_in;
    if (v > h) v = h + (v - h) * 0.0001;
    return static_cast<float>(v);
}

std::size_t Count(const Plane& p) { return p.v.size(); }

}  // namespace

// `y` is a reference into `data`, so Aggressive Lucy-Richardson and Maximum Entropy change the
// caller's observed luminance. The kernel is built once per run, and `n` may be zero, in which
// case only Jansen-Van Cittert still changes anything.
Plane Run(Yuv& data, const SDDeconvolutionSettings& st, int* reports) {
    *reports = 0;
    Plane& y = data.y;
    const std::int32_t w = y.width;
    const std::int32_t h = y.height;
    const Kernel kernel = literal::BuildKernel(st.PSFType, st.PSFCurveWidth);
    const int n = st.Iterations;
    switch (st.DeconvolutionType) {
        case TSDDeconvolutionType::Lucy_Richardson: {
            // `b` is the running estimate and `a` the scratch. Each pass blurs the estimate,
            // replaces it by observed / blurred (0 where the blur is 0), blurs that ratio in place
            // and multiplies it into `b`.
            Plane b = y, a = y;
            const float s = st.DeconvolutionStrength;
            const float s1 = 1 - s;
            for (int it = 0; it < n; ++it) {
                Blur(kernel, b, a);
                for (std::size_t i = 0; i < Count(a); ++i) {
                    a.v[i] = a.v[i] == 0 ? 0.0f
                                         : static_cast<float>(static_cast<double>(y.v[i]) /
                                                              static_cast<double>(a.v[i]));
                }
                Blur(kernel, a, a);
                for (std::size_t i = 0; i < Count(a); ++i) {
                    b.v[i] = static_cast<float>(static_cast<double>(b.v[i]) * a.v[i]);
                }
                // `b` has already been multiplied by `a`, so the value written back is b_old × a²,
                // clamped to 0..1, and it becomes the observed plane for the next ratio. Halo is
                // measured against the observed value before it is overwritten.
                if (st.Aggressive) {
                    for (std::size_t i = 0; i < Count(a); ++i) {
                        float v = static_cast<float>(static_cast<double>(b.v[i]) * a.v[i]);
                        if (st.SuppressHalos) v = Halo(v, y.v[i]);
                        y.v[i] = std::clamp(v, 0.0f, 1.0f);
                    }
                }
                ++*reports;
            }
            // Blends observed and estimate: y(1 − s) + max(b, 0)s, so s above 1 extrapolates; s =
            // 2 gives 2b − y. Halo is applied here only without Aggressive, since Aggressive has
            // already applied it in every pass.
            for (std::size_t i = 0; i < Count(a); ++i) {
                float v = static_cast<float>(static_cast<double>(y.v[i]) * s1 +
                                             static_cast<double>(std::max(b.v[i], 0.0f)) * s);
                if (st.SuppressHalos && !st.Aggressive) v = Halo(v, y.v[i]);
                a.v[i] = v;
            }
            return a;
        }
        // The step is strength / 10, so strength 2 gives 0.2. `e` holds the current estimate, is
        // blurred in place, and then receives x + β(y − blur(x)), floored at 0; `x` keeps the same
        // new estimate for the next pass.
        case TSDDeconvolutionType::Van_Cittert: {
            Plane e = y, x = y;
            const float beta = static_cast<float>(st.DeconvolutionStrength / 10.0);
            for (int it = 0; it < n; ++it) {
                Blur(kernel, e, e);
                for (std::size_t i = 0; i < Count(e); ++i) {
                    double v =
                        x.v[i] + static_cast<double>(beta) * (static_cast<double>(y.v[i]) - e.v[i]);
                    if (v < 0) v = 0;
                    e.v[i] = static_cast<float>(v);
                    x.v[i] = static_cast<float>(v);
                }
                ++*reports;
            }
            if (st.SuppressHalos) {
                for (std::size_t i = 0; i < Count(e); ++i) e.v[i] = Halo(e.v[i], y.v[i]);
            }
            return e;
        }
        // `m` is the largest observed value, and the gain g = 1 − (b − c)² / c² with c = m / 2 is
        // 1 at mid-range and 0 at 0 and at m. For example, with m = 0.9, b = 0.45 gives g = 1 and
        // b = 0.9 gives g = 0. The first step uses the blurred observed plane, is not capped at
        // `m` and counts as a report, so a run reports n + 1 times.
        case TSDDeconvolutionType::Jansen_Van_Cittert: {
            Plane e = y, b = y;
            float m = 0;
            for (float value : y.v) m = std::max(m, value);
            const float c = m * 0.5f;
            const float q = static_cast<float>(1.0 / (static_cast<double>(c) * c));
            auto step = [&](bool clamp) {
                for (std::size_t i = 0; i < Count(e); ++i) {
                    const double d = static_cast<double>(b.v[i]) - c;
                    const double g = 1 - d * d * q;
                    double v = e.v[i] + g * (static_cast<double>(y.v[i]) - b.v[i]);
                    if (v < 0) v = 0;
                    if (clamp && v > m) v = m;
                    e.v[i] = static_cast<float>(v);
                }
            };
            Blur(kernel, b, b);
            step(false);
            ++*reports;
            for (int it = 0; it < n; ++it) {
                Blur(kernel, e, b);
                step(true);
                ++*reports;
            }
            if (st.SuppressHalos) {
                for (std::size_t i = 0; i < Count(e); ++i) e.v[i] = Halo(e.v[i], y.v[i]);
            }
            return e;
        }
        // Each pass blurs the estimate, takes the residual y − blur(x), blurs the residual again
        // and adds it with unit step, keeping the result within 0 and the observed maximum.
        case TSDDeconvolutionType::Landweber: {
            Plane e = y, x = y;
            float m = 0;
            for (float value : y.v) m = std::max(m, value);
            for (int it = 0; it < n; ++it) {
                Blur(kernel, e, e);
                for (std::size_t i = 0; i < Count(e); ++i) e.v[i] = y.v[i] - e.v[i];
                Blur(kernel, e, e);
                for (std::size_t i = 0; i < Count(e); ++i) {
                    double v = static_cast<double>(x.v[i]) + e.v[i];
                    if (v < 0) v = 0;
                    if (v > m) v = m;
                    e.v[i] = static_cast<float>(v);
                    x.v[i] = static_cast<float>(v);
                }
                ++*reports;
            }
            if (st.SuppressHalos) {
                for (std::size_t i = 0; i < Count(e); ++i) e.v[i] = Halo(e.v[i], y.v[i]);
            }
            return e;
        }
        // Observed values at or below zero become 0.01 in the caller's plane before any pass. `l`
        // is a log-domain field, and `p` = exp(blur(l)) normalised to sum to 1. `m` scales blur(p)
        // to the observed total, and `l` moves by log(y / m) − log(q). With no pass `p` stays all
        // zero, so the result is a zero plane.
        case TSDDeconvolutionType::Maximum_Entropy: {
            for (float& value : y.v) {
                if (value <= 0) value = 0.01f;
            }
            Plane p(w, h), l(w, h), q(w, h);
            float m = 1;
            for (int it = 0; it < n; ++it) {
                Blur(kernel, l, p);
                float s = 0;
                for (float& value : p.v) {
                    value = static_cast<float>(PortableExp(static_cast<double>(value)));
                    s = s + value;
                }
                for (float& value : p.v) value = static_cast<float>(static_cast<double>(value) / s);
                Blur(kernel, p, q);
                float sy = 0, sq = 0;
                for (std::size_t i = 0; i < Count(q); ++i) {
                    sy = sy + y.v[i];
                    sq = sq + q.v[i];
                }
                m = sy / sq;
                for (std::size_t i = 0; i < Count(q); ++i) {
                    const double lq = q.v[i] > 0 ? PortableLog(static_cast<double>(q.v[i])) : 0;
                    const double ly =
                        y.v[i] >= 0 ? PortableLog(static_cast<double>(y.v[i]) / m) : 0;
                    l.v[i] = static_cast<float>(l.v[i] + ly - lq);
                }
                ++*reports;
            }
            for (std::size_t i = 0; i < Count(p); ++i) {
                float v = static_cast<float>(static_cast<double>(p.v[i]) * m);
                if (st.SuppressHalos) v = Halo(v, y.v[i]);
                p.v[i] = v;
            }
            return p;
        }
    }
    // Reached only for a method value that no case matches; the observed plane comes back as a
    // copy.
    return y;
}

}  // namespace corvex::halden::literal
