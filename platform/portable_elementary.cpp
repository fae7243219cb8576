#include "platform/portable_elementary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Argument reduction to a small interval and a polynomial there, in double
// arithmetic only. The file is built without contracting a multiply and an add
// (platform/CMakeLists.txt): the error-free transformations below rely on every
// product being rounded on its own.
namespace corvex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 split so that k * kLn2Hi is exact for |k| < 2000.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;

// Rounds to the nearest integer (ties to even) for |v| < 2^51, without the C
// library.
double RoundToInteger(double v) {
    constexpr double kShift = 0x1.8p52;
    return (v + kShift) - kShift;
}

// 2^k for -1022 <= k <= 1023.
double TwoTo(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

// y * 2^k with one rounding, for 1 <= y < 2.1 and -1080 < k <= 1024.
double Scale(double y, int k) {
    if (k > 1023) return y * 2.0 * TwoTo(k - 1);
    if (k < -1021) return y * TwoTo(k + 1000) * TwoTo(-1000);
    return y * TwoTo(k);
}

// Error-free sum and product: a + b == *hi + *lo exactly.
void TwoSum(double a, double b, double *hi, double *lo) {
    const double s = a + b;
    const double bb = s - a;
    *hi = s;
    *lo = (a - (s - bb)) + (b - bb);
}

void Split(double a, double *hi, double *lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    *hi = c - (c - a);
    *lo = a - *hi;
}

void TwoProduct(double a, double b, double *hi, double *lo) {
    double ah, al, bh, bl;
    Split(a, &ah, &al);
    Split(b, &bh, &bl);
    *hi = a * b;
    *lo = ((ah * bh - *hi) + ah * bl + al * bh) + al * bl;
}

// 2^(j/32) for j = 0..31, as the nearest double and the rest.
constexpr double kTwoToJOver32[32][2] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};
constexpr double kThirtyTwoOverLn2 = 0x1.71547652b82fep+5;
// ln 2 / 32 in 36 bits (n times it is exact for |n| < 2^17) and the rest.
constexpr double kLn2Over32Hi = 0x1.62e42fefa0000p-6;
constexpr double kLn2Over32Lo = 0x1.cf79abc9e3b3ap-45;

// exp(x) = 2^k 2^(j/32) e^r with |r| <= ln2 / 64, e^r - 1 by its Taylor polynomial to the
// sixth power (remainder below 2^-58): no division, one table entry.
double ExpCore(double x) {
    const double nd = RoundToInteger(x * kThirtyTwoOverLn2);
    const auto n = static_cast<long long>(nd);
    const auto j = static_cast<int>(n & 31);
    const auto k = static_cast<int>((n - j) / 32);
    const double r = (x - nd * kLn2Over32Hi) - nd * kLn2Over32Lo;
    const double p =
        r + r * r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r / 720.0))));
    const double t_hi = kTwoToJOver32[j][0];
    const double t_lo = kTwoToJOver32[j][1];
    return Scale(t_hi + (t_lo + t_hi * p), k);
}

// A positive finite x as 2^k (1 + f), sqrt(1/2) < 1 + f <= sqrt(2); f is exact.
void Decompose(double x, int *k, double *f) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int exponent = static_cast<int>(bits >> 52) & 0x7ff;
    if (exponent == 0) {  // subnormal
        bits = std::bit_cast<std::uint64_t>(x * 0x1p54);
        exponent = (static_cast<int>(bits >> 52) & 0x7ff) - 54;
    }
    double m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | (0x3ffULL << 52));
    *k = exponent - 1023;
    if (m > 1.41421356237309504880) {
        m *= 0.5;
        *k += 1;
    }
    *f = m - 1.0;
}

// The series part of log(1 + f) = f - f^2/2 + s (f^2/2 + R), s = f / (2 + f).
double LogSeries(double f, double hfsq) {
    constexpr double kLg1 = 6.666666666666735130e-01;
    constexpr double kLg2 = 3.999999999940941908e-01;
    constexpr double kLg3 = 2.857142874366239149e-01;
    constexpr double kLg4 = 2.222219843214978396e-01;
    constexpr double kLg5 = 1.818357216161805012e-01;
    constexpr double kLg6 = 1.531383769920937332e-01;
    constexpr double kLg7 = 1.479819860511658591e-01;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
    const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    return s * (hfsq + (t1 + t2));
}

// log(x) = *hi + *lo to about 2^-60 relative, for positive finite x.
void LogExtended(double x, double *hi, double *lo) {
    int k = 0;
    double f = 0;
    Decompose(x, &k, &f);
    double sq_hi, sq_lo;
    TwoProduct(f, f, &sq_hi, &sq_lo);
    const double hfsq = 0.5 * sq_hi;
    const double small = LogSeries(f, hfsq) - 0.5 * sq_lo + k * kLn2Lo;
    double h1, l1, h2, l2;
    TwoSum(k * kLn2Hi, f, &h1, &l1);
    TwoSum(h1, -hfsq, &h2, &l2);
    const double rest = l1 + l2 + small;
    *hi = h2 + rest;
    *lo = rest - (*hi - h2);
}

// pi/2 as two pieces of 33 bits (n times a piece is exact for |n| < 2^20) and a
// tail.
constexpr double kInvHalfPi = 6.36619772367581382433e-01;
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi2Tail = 2.02226624879595063154e-21;
constexpr double kHalfPi = 1.57079632679489661923;

// sin(x + y) for |x| <= pi/4, |y| tiny.
double SinKernel(double x, double y) {
    constexpr double kS1 = -1.66666666666666324348e-01;
    constexpr double kS2 = 8.33333333332248946124e-03;
    constexpr double kS3 = -1.98412698298579493134e-04;
    constexpr double kS4 = 2.75573137070700676789e-06;
    constexpr double kS5 = -2.50507602534068634195e-08;
    constexpr double kS6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double v = z * x;
    const double r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
    return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

// cos(x + y) for |x| <= pi/4, |y| tiny.
double CosKernel(double x, double y) {
    constexpr double kC1 = 4.16666666666666019037e-02;
    constexpr double kC2 = -1.38888888888741095749e-03;
    constexpr double kC3 = 2.48015872894767294178e-05;
    constexpr double kC4 = -2.75573143513906633035e-07;
    constexpr double kC5 = 2.08757232129817482790e-09;
    constexpr double kC6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n pi/2 + (*hi + *lo), |*hi| <= about pi/4; returns n mod 4.
int ReduceByHalfPi(double x, double *hi, double *lo) {
    if (std::fabs(x) <= 0.785398163397448279) {
        *hi = x;
        *lo = 0.0;
        return 0;
    }
    const double n = RoundToInteger(x * kInvHalfPi);
    // x - n * kHalfPi1 is exact; the rounding of the second subtraction is
    // carried along.
    const double t = x - n * kHalfPi1;
    const double w = n * kHalfPi2;
    const double r = t - w;
    const double tail = n * kHalfPi2Tail - ((t - r) - w);
    *hi = r - tail;
    *lo = (r - *hi) - tail;
    return static_cast<int>(static_cast<long long>(n) & 3);
}

// sin (want_sin) or cos of quadrant * pi/2 + (hi + lo).
double SinOrCos(int quadrant, double hi, double lo, bool want_sin) {
    if (!want_sin) quadrant += 1;  // cos a = sin(a + pi/2)
    switch (quadrant & 3) {
        case 0:
            return SinKernel(hi, lo);
        case 1:
            return CosKernel(hi, lo);
        case 2:
            return -SinKernel(hi, lo);
        default:
            return -CosKernel(hi, lo);
    }
}

double SinOrCos(double x, bool want_sin) {
    if (!std::isfinite(x)) return kNaN;
    // Keeps the quadrant count in range; accuracy is already gone out there.
    if (std::fabs(x) > 0x1p30) x = std::fmod(x, 4.0 * kHalfPi);
    double hi = 0, lo = 0;
    const int quadrant = ReduceByHalfPi(x, &hi, &lo);
    return SinOrCos(quadrant, hi, lo, want_sin);
}

bool IsInteger(double y) { return std::trunc(y) == y; }
bool IsOddInteger(double y) { return IsInteger(y) && std::fmod(y, 2.0) != 0.0; }

}  // namespace

double PortableExp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893383973096) return kInf;
    if (x < -745.13321910194110842) return 0.0;
    if (std::fabs(x) < 0x1p-54) return 1.0 + x;
    return ExpCore(x);
}

double PortableLog(double x) {
    if (std::isnan(x)) return x;
    if (x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (x == kInf) return x;
    int k = 0;
    double f = 0;
    Decompose(x, &k, &f);
    const double hfsq = 0.5 * f * f;
    return k * kLn2Hi - ((hfsq - (LogSeries(f, hfsq) + k * kLn2Lo)) - f);
}

double PortablePow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    if (x < 0.0) {
        if (!IsInteger(y)) return kNaN;
        const double magnitude = PortablePow(-x, y);
        return IsOddInteger(y) ? -magnitude : magnitude;
    }
    if (x == 0.0) {  // +0 or -0
        const bool odd = IsOddInteger(y);
        if (y < 0.0) return odd ? std::copysign(kInf, x) : kInf;
        return odd ? x : 0.0;
    }
    if (x == kInf) return y > 0.0 ? kInf : 0.0;
    if (std::isinf(y)) return (x > 1.0) == (y > 0.0) ? kInf : 0.0;
    // Integral powers of two are exact.
    int k = 0;
    double f = 0;
    Decompose(x, &k, &f);
    if (f == 0.0 && IsInteger(y) && std::fabs(y) <= 1022.0 && std::fabs(k * y) <= 1022.0) {
        return TwoTo(static_cast<int>(k * y));
    }
    double log_hi = 0, log_lo = 0;
    LogExtended(x, &log_hi, &log_lo);
    const double rough = y * log_hi;
    if (rough > 710.0) return kInf;
    if (rough < -746.0) return 0.0;
    double p_hi = 0, p_lo = 0;
    TwoProduct(y, log_hi, &p_hi, &p_lo);
    p_lo += y * log_lo;
    const double e = PortableExp(p_hi);
    if (e == 0.0 || e == kInf) return e;
    return e + e * p_lo;
}

double PortableSin(double x) { return SinOrCos(x, true); }
double PortableCos(double x) { return SinOrCos(x, false); }

void PortableCosSinOfTurns(long long num, long long den, double *cos_out, double *sin_out) {
    num %= den;
    if (num < 0) num += den;
    // The nearest quarter turn q and the remainder 4 num - q den, |remainder| <=
    // den / 2.
    const long long quarter = (8 * num + den) / (2 * den);
    const long long remainder = 4 * num - quarter * den;
    const double phi = kHalfPi * static_cast<double>(remainder) / static_cast<double>(den);
    const int q = static_cast<int>(quarter & 3);
    *cos_out = SinOrCos(q, phi, 0.0, false);
    *sin_out = SinOrCos(q, phi, 0.0, true);
}

}  // namespace corvex
