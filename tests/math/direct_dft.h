// Plain transforms in double precision, the yardstick of the FFT tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace corvex::math::testing {

using CDouble = std::complex<double>;

// Y[k] = sum_n x[n] exp(sign 2 pi i n k / N), no scaling.
// Bins `ks` of the transform of x only (the yardstick for long sequences).
inline std::vector<CDouble> DirectDftBins(const std::vector<CDouble>& x,
                                          const std::vector<std::int64_t>& ks, int sign = -1) {
    const std::int64_t n = static_cast<std::int64_t>(x.size());
    std::vector<CDouble> roots(x.size());
    for (std::int64_t j = 0; j < n; ++j) {
        const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(j) / n;
        roots[j] = CDouble(std::cos(angle), std::sin(angle));
    }
    std::vector<CDouble> y(ks.size());
    for (std::size_t b = 0; b < ks.size(); ++b) {
        const std::int64_t k = ks[b];
        double sum_re = 0, sum_im = 0;
        std::int64_t index = 0;  // (j * k) mod n
        for (std::int64_t j = 0; j < n; ++j) {
            const CDouble a = x[j], w = roots[index];
            sum_re += a.real() * w.real() - a.imag() * w.imag();
            sum_im += a.real() * w.imag() + a.imag() * w.real();
            index += k;
            if (index >= n) index -= n;
        }
        y[b] = {sum_re, sum_im};
    }
    return y;
}

// Y[k] = sum_n x[n] exp(sign 2 pi i n k / N), no scaling.
inline std::vector<CDouble> DirectDft(const std::vector<CDouble>& x, int sign = -1) {
    std::vector<std::int64_t> ks(x.size());
    for (std::size_t k = 0; k < ks.size(); ++k) ks[k] = static_cast<std::int64_t>(k);
    return DirectDftBins(x, ks, sign);
}

// sqrt(sum |a - b|^2 / sum |b|^2)
inline double RelativeRms(const std::vector<CDouble>& a, const std::vector<CDouble>& b) {
    double err = 0, ref = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        err += std::norm(a[i] - b[i]);
        ref += std::norm(b[i]);
    }
    return ref > 0 ? std::sqrt(err / ref) : std::sqrt(err);
}

// Single-precision rounding grows about like log N through a transform.
inline double FloatTolerance(std::int64_t n) {
    return 1e-6 * std::max(1.0, std::log2(static_cast<double>(n)));
}

inline std::vector<float> RandomPlane(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (float& f : v) f = dist(rng);
    return v;
}

}  // namespace corvex::math::testing
