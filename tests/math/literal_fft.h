// The transform done literally, step by step: factor list, digit-reversal permutation,
// one pass per factor with the fixed butterflies, every complex operation evaluated in
// double and rounded to float, rows then columns through a line buffer. Slow on purpose;
// it is the yardstick the optimised engine is checked and timed against.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace corvex::math::testing::literal {

// A complex sample as two floats; every helper below computes in double and rounds each component
// to float once.
struct C {
    float Re;
    float Im;
};

inline C Add(C a, C b) { return {float(double(a.Re) + b.Re), float(double(a.Im) + b.Im)}; }
inline C Sub(C a, C b) { return {float(double(a.Re) - b.Re), float(double(a.Im) - b.Im)}; }
// Each component's two products are summed in double before the single rounding to float.
inline C Mul(C a, C b) {
    return {float(double(a.Re) * b.Re - double(a.Im) * b.Im),
            float(double(a.Re) * b.Im + double(a.Im) * b.Re)};
}
inline C Scale(double k, C a) { return {float(k * a.Re), float(k * a.Im)}; }

// Factor list, largest first; throws for a first factor above 20161.
inline std::vector<int> Factorise(int n) {
    std::vector<int> f;
    // Length 1 yields the single factor 1, so Forward makes one pass whose butterfly does nothing.
    if (n == 1) return {1};
    // The radices are tried in this order, so 10 is taken before 5 and 2, and 8 before 4 and 2:
    // 160 gives 10, 8, 2.
    for (int radix : {10, 8, 5, 4, 3, 2}) {
        while (n > 1 && n % radix == 0) {
            f.push_back(radix);
            n /= radix;
        }
    }
    // A trailing 2 is merged with the last 8 into two 4s: 16 goes from [8, 2] to [4, 4], and 160
    // from [10, 8, 2] to [10, 4, 4].
    if (!f.empty() && f.back() == 2) {
        for (int i = static_cast<int>(f.size()) - 2; i >= 0; --i) {
            if (f[i] == 8) {
                f[i] = 4;
                f.back() = 4;
                break;
            }
        }
    }
    // What remains has no factors 2, 3 or 5; trial division up to its square root gives primes,
    // e.g. 77 gives 7 then 11, and any remainder above 1 (97 stays 97) is itself pushed.
    if (n > 1) {
        const int limit = static_cast<int>(std::sqrt(static_cast<double>(n)));
        for (int k = 2; k <= limit; ++k) {
            while (n % k == 0) {
                f.push_back(k);
                n /= k;
            }
        }
        if (n > 1) f.push_back(n);
    }
    // The list is reversed, so factors found last come first: 77 gives [11, 7] and 160 gives [4,
    // 4, 10].
    std::vector<int> reversed(f.rbegin(), f.rend());
    // A length such as 20173, whose list starts with 20173, throws std::domain_error.
    if (reversed.front() > 20161) throw std::domain_error("FFT is too large.");
    return reversed;
}

// An in-place 4-point forward DFT; m3 is (z1 - z3) multiplied by -i, written as a swap and a sign
// change instead of a multiplication.
inline void Butterfly4(C* z) {
    const C t1 = Add(z[0], z[2]), t2 = Add(z[1], z[3]), m2 = Sub(z[0], z[2]);
    const C m3 = {float(double(z[1].Im) - z[3].Im), float(double(z[3].Re) - z[1].Re)};
    z[0] = Add(t1, t2);
    z[2] = Sub(t1, t2);
    z[1] = Add(m2, m3);
    z[3] = Sub(m2, m3);
}

// An in-place 5-point butterfly built from sums and differences of the pairs (1, 4) and (2, 3); s1
// is formed from the already updated z[0], so the order of these statements matters.
inline void Butterfly5(C* z) {
    constexpr double c51 = float(-1.25), c52 = float(0.559017), c53 = float(-0.95105654),
                     c54 = float(-1.5388417), c55 = float(0.36327127);
    const C t1 = Add(z[1], z[4]), t2 = Add(z[2], z[3]), t3 = Sub(z[1], z[4]), t4 = Sub(z[3], z[2]);
    const C t5 = Add(t1, t2);
    z[0] = Add(z[0], t5);
    const C m1 = Scale(c51, t5), m2 = Scale(c52, Sub(t1, t2));
    const C m3 = {float(-c53 * (double(t3.Im) + t4.Im)), float(c53 * (double(t3.Re) + t4.Re))};
    const C m4 = {float(-c54 * t4.Im), float(c54 * t4.Re)};
    const C m5 = {float(-c55 * t3.Im), float(c55 * t3.Re)};
    const C s3 = Sub(m3, m4), s5 = Add(m3, m5), s1 = Add(z[0], m1);
    const C s2 = Add(s1, m2), s4 = Sub(s1, m2);
    z[1] = Add(s2, s3);
    z[2] = Add(s4, s5);
    z[3] = Sub(s4, s5);
    z[4] = Sub(s2, s3);
}

// Applies the p-point butterfly in place; t must hold the p powers of the forward root, which only
// the default branch reads.
inline void Butterfly(C* z, int p, const std::vector<C>& t) {
    switch (p) {
        case 1: return;
        case 2: {
            const C a0 = z[0], a1 = z[1];
            z[0] = Add(a0, a1);
            z[1] = Sub(a0, a1);
            return;
        }
        case 3: {
            constexpr double c31 = -1.5, c32 = float(0.8660254);
            const C t = Add(z[1], z[2]);
            z[0] = Add(z[0], t);
            const C m1 = Scale(c31, t);
            const C m2 = {float(c32 * (double(z[1].Im) - z[2].Im)),
                          float(c32 * (double(z[2].Re) - z[1].Re))};
            const C s = Add(z[0], m1);
            z[1] = Add(s, m2);
            z[2] = Sub(s, m2);
            return;
        }
        case 4: Butterfly4(z); return;
        case 5: Butterfly5(z); return;
        // Even and odd samples each go through a 4-point butterfly; the odd half is then rotated
        // by powers of the 8th root, with b[2] multiplied by -i without a multiply, and the halves
        // are combined.
        case 8: {
            constexpr double c8 = float(0.70710677);
            C a[4] = {z[0], z[2], z[4], z[6]}, b[4] = {z[1], z[3], z[5], z[7]};
            Butterfly4(a);
            Butterfly4(b);
            b[1] = {float(c8 * (double(b[1].Re) + b[1].Im)), float(c8 * (double(b[1].Im) - b[1].Re))};
            b[2] = {b[2].Im, -b[2].Re};
            b[3] = {float(c8 * (double(b[3].Im) - b[3].Re)),
                    float(-c8 * (double(b[3].Re) + b[3].Im))};
            for (int j = 0; j < 4; ++j) {
                z[j] = Add(a[j], b[j]);
                z[j + 4] = Sub(a[j], b[j]);
            }
            return;
        }
        case 10: {
            // The odd samples are taken in the order 5, 7, 9, 1, 3, and the outputs are written to
            // permuted slots; with these index maps the two 5-point butterflies combine with no
            // twiddle multiplications.
            C a[5] = {z[0], z[2], z[4], z[6], z[8]}, b[5] = {z[5], z[7], z[9], z[1], z[3]};
            Butterfly5(a);
            Butterfly5(b);
            z[0] = Add(a[0], b[0]);
            z[5] = Sub(a[0], b[0]);
            z[6] = Add(a[1], b[1]);
            z[1] = Sub(a[1], b[1]);
            z[2] = Add(a[2], b[2]);
            z[7] = Sub(a[2], b[2]);
            z[8] = Add(a[3], b[3]);
            z[3] = Sub(a[3], b[3]);
            z[4] = Add(a[4], b[4]);
            z[9] = Sub(a[4], b[4]);
            return;
        }
        default: {
            // Factors reaching this branch from Forward are primes of 7 and up; for p = 7, m = 4
            // and the pairs (1, 6), (2, 5), (3, 4) are folded into v (sums) and w (differences).
            const int m = (p + 1) / 2;
            std::vector<C> v(m), w(m);
            for (int j = 1; j < m; ++j) {
                v[j] = {float(double(z[j].Re) + z[p - j].Re), float(double(z[j].Im) - z[p - j].Im)};
                w[j] = {float(double(z[j].Re) - z[p - j].Re), float(double(z[j].Im) + z[p - j].Im)};
            }
            const C z0 = z[0];
            for (int j = 1; j < m; ++j) {
                z[j] = z[p - j] = z0;
                // k steps through i * j mod p by adding j; for p = 7, j = 3 it takes the values 3,
                // 6, 2.
                int k = j;
                for (int i = 1; i < m; ++i) {
                    const double rr = double(t[k].Re) * v[i].Re, ii = double(t[k].Im) * v[i].Im;
                    const double ri = double(t[k].Re) * w[i].Im, ir = double(t[k].Im) * w[i].Re;
                    z[p - j] = {float(z[p - j].Re + (rr + ii)), float(z[p - j].Im + (ri - ir))};
                    z[j] = {float(z[j].Re + (rr - ii)), float(z[j].Im + (ri + ir))};
                    k += j;
                    if (k >= p) k -= p;
                }
            }
            for (int j = 1; j < m; ++j) z[0] = {float(double(z[0].Re) + v[j].Re),
                                               float(double(z[0].Im) + w[j].Im)};
            return;
        }
    }
}

// A mixed-radix transform: a digit-reversal permutation of X into Y, then one butterfly pass per
// factor. The arrays are indexed from 1 with padding, so index 0 and F + 1 hold 1 and the carry
// loop can read one past the last factor.
inline void Forward(const C* X, C* Y, int N) {
    if (N <= 0) return;
    const std::vector<int> f = Factorise(N);
    const int F = static_cast<int>(f.size());
    std::vector<int> factor(F + 2, 1), after(F + 2, 1), before(F + 2, 1), count(F + 2, 0);
    for (int i = 1; i <= F; ++i) factor[i] = f[i - 1];
    after[0] = N;
    before[1] = 1;
    // after[i] is N divided by the first i factors and before[i] is the product of the factors
    // before i; for N = 12 the factors are [3, 4], so after = 12, 4, 1 and before[2] = 3.
    after[1] = N / factor[1];
    for (int i = 2; i <= F; ++i) {
        before[i] = before[i - 1] * factor[i - 1];
        after[i] = after[i - 1] / factor[i];
    }
    // The copy lets X and Y be the same buffer, as Forward2D relies on.
    const std::vector<C> x(X, X + N);  // the first step works on a copy
    int k = 0;
    // count holds the mixed-radix digits of i and k the matching input index; for N = 12, Y[0..3]
    // get x0, x4, x8, then the carry gives k = 12 - 12 + 1 = 1. The loop stops at N - 2 and the
    // last sample is placed separately, because one more step would carry past the last digit.
    for (int i = 0; i <= N - 2; ++i) {
        Y[i] = x[k];
        int j = 1;
        k += after[1];
        ++count[1];
        while (count[j] >= factor[j]) {
            count[j] = 0;
            k = k - after[j - 1] + after[j + 1];
            ++j;
            ++count[j];
        }
    }
    Y[N - 1] = x[N - 1];
    std::vector<C> z, tf;
    for (int i = 1; i <= F; ++i) {
        // s is the length already transformed, p the radix of this pass and r the number of
        // groups.
        const int s = before[i], p = factor[i], r = after[i];
        std::vector<C> t(p);
        t[0] = {1, 0};
        const C w = {float(std::cos(2 * std::numbers::pi / p)), float(-std::sin(2 * std::numbers::pi / p))};
        // The roots are built by repeated float multiplication rather than one cos/sin each, so
        // their rounding accumulates step by step.
        for (int j = 1; j < p; ++j) t[j] = Mul(w, t[j - 1]);
        const double omega = 2 * std::numbers::pi / (double(s) * p);
        const C q = {float(std::cos(omega)), float(-std::sin(omega))};
        C tw = {1, 0};
        z.resize(p);
        tf.resize(p);
        for (int d = 0; d < s; ++d) {
            if (s > 1) {
                tf[0] = {1, 0};
                tf[1] = tw;
                for (int j = 2; j < p; ++j) tf[j] = Mul(tw, tf[j - 1]);
                // tw advances by q = exp(-2 pi i / (s p)) for each d, and tf[j] = tw^j; at d = 0
                // all twiddles are 1, so the multiplication is skipped there and at j = 0.
                tw = Mul(q, tw);
            }
            // Groups start s * p apart, and the elements within a group are s apart.
            for (int g = 0, offset = d; g < r; ++g, offset += s * p) {
                for (int j = 0; j < p; ++j) {
                    z[j] = Y[offset + j * s];
                    if (s > 1 && d > 0 && j > 0) z[j] = Mul(z[j], tf[j]);
                }
                Butterfly(z.data(), p, t);
                for (int j = 0; j < p; ++j) Y[offset + j * s] = z[j];
            }
        }
    }
}

// The inverse is computed as conjugate, forward, scale by 1/N and conjugate again; for N = 4 every
// value is multiplied by 0.25, and the conjugated copy lets X and Y alias.
inline void Inverse(const C* X, C* Y, int N) {
    if (N <= 0) return;
    std::vector<C> conj(N);
    for (int i = 0; i < N; ++i) conj[i] = {X[i].Re, -X[i].Im};
    Forward(conj.data(), Y, N);
    const double k = 1.0 / N;
    for (int i = 0; i < N; ++i) Y[i] = {float(Y[i].Re * k), float(-(Y[i].Im * k))};
}

// Rows then columns of row-major planes; `rows` and `columns` limit the lines done (for
// timing a sample of a large plane).
inline void Forward2D(float* re, float* im, int w, int h, int rows = -1, int columns = -1) {
    std::vector<C> line(w);
    for (int y = 0; y < (rows < 0 ? h : rows); ++y) {
        // The rows read only re and treat the input as real, so the incoming im is ignored; a row
        // limit leaves later rows untransformed, but the columns still read all h rows.
        for (int x = 0; x < w; ++x) line[x] = {re[y * w + x], 0.0f};
        Forward(line.data(), line.data(), w);
        for (int x = 0; x < w; ++x) {
            re[y * w + x] = line[x].Re;
            im[y * w + x] = line[x].Im;
        }
    }
    line.resize(h);
    for (int x = 0; x < (columns < 0 ? w : columns); ++x) {
        for (int y = 0; y < h; ++y) line[y] = {re[y * w + x], im[y * w + x]};
        Forward(line.data(), line.data(), h);
        for (int y = 0; y < h; ++y) {
            re[y * w + x] = line[y].Re;
            im[y * w + x] = line[y].Im;
        }
    }
}

inline void Inverse2D(float* re, float* im, int w, int h, int rows = -1, int columns = -1) {
    std::vector<C> line(w);
    for (int y = 0; y < (rows < 0 ? h : rows); ++y) {
        for (int x = 0; x < w; ++x) line[x] = {re[y * w + x], im[y * w + x]};
        Inverse(line.data(), line.data(), w);
        for (int x = 0; x < w; ++x) {
            re[y * w + x] = line[x].Re;
            im[y * w + x] = line[x].Im;
        }
    }
    line.resize(h);
    for (int x = 0; x < (columns < 0 ? w : columns); ++x) {
        for (int y = 0; y < h; ++y) line[y] = {re[y * w + x], im[y * w + x]};
        Inverse(line.data(), line.data(), h);
        // Only re is written back by the column pass, so im keeps the row-pass values.
        for (int y = 0; y < h; ++y) re[y * w + x] = line[y].Re;
    }
}

}  // namespace corvex::math::testing::literal
