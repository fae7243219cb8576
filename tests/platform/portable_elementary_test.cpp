/*
 * Tests the portable exp, log, sin, cos, pow and turn-based cos/sin functions against the C
 * library and a long double reference. Arguments come from fixed-seed Mersenne Twister generators,
 * so every run checks the same values and a failure can be reproduced from the printed argument.
 * Accuracy is measured in units in the last place, by reading each double's bit pattern as an
 * integer. Special values are compared by equality or by bit pattern, and NaN results are checked
 * with isnan because NaN never compares equal.
 */
#include "platform/portable_elementary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace corvex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distance in representable doubles between two finite values of the same sign.
std::int64_t UlpDistance(double a, double b) {
    // This check comes first so that +0 and -0, which compare equal but have different bit
    // patterns, count as zero apart.
    if (a == b) return 0;
    // For finite doubles of one sign, the bit patterns read as integers are ordered like the
    // values, so their difference counts the doubles between them; 1.0 and the next double above
    // it are 1 apart.
    const auto ia = std::bit_cast<std::int64_t>(a);
    const auto ib = std::bit_cast<std::int64_t>(b);
    // Across zero the integer order no longer follows the values, so a sign mismatch returns the
    // largest distance and fails any tolerance.
    if ((ia < 0) != (ib < 0)) return std::numeric_limits<std::int64_t>::max();
    return ia > ib ? ia - ib : ib - ia;
}

// One row of the accuracy table: the function under test, its reference, the argument range and
// the allowed distance.
struct Accuracy {
    const char *name;
    double (*portable)(double);
    double (*reference)(double);
    double low, high;  // arguments drawn uniformly from [low, high]
    std::int64_t max_ulps;
};

double StdExp(double x) { return std::exp(x); }
double StdLog(double x) { return std::log(x); }
double StdSin(double x) { return std::sin(x); }
double StdCos(double x) { return std::cos(x); }
// Drawing the exponent instead of the argument reaches every binade: e = -1070 gives a subnormal
// argument and e = 1020 a huge one, which uniform draws over a plain range almost never produce.
double LogOfExponent(double e) { return PortableLog(std::exp2(e)); }
double StdLogOfExponent(double e) { return std::log(std::exp2(e)); }

// Against the C library on many arguments of each range the engines use and
// beyond, including results that are subnormal, near 1 and near multiples of
// pi/2.
TEST(PortableElementary, AgreesWithTheCLibraryWithinOneUlp) {
    const Accuracy cases[] = {
        {"exp", PortableExp, StdExp, -20.0, 20.0, 1},
        {"exp tiny", PortableExp, StdExp, -1e-6, 1e-6, 1},
        {"exp wide", PortableExp, StdExp, -745.0, 709.7, 1},
        {"log", PortableLog, StdLog, 0.0, 4.0, 1},
        {"log near 1", PortableLog, StdLog, 0.99, 1.01, 1},
        {"log all magnitudes", LogOfExponent, StdLogOfExponent, -1070.0, 1020.0, 1},
        {"sin", PortableSin, StdSin, -10.0, 10.0, 1},
        {"cos", PortableCos, StdCos, -10.0, 10.0, 1},
        {"sin far", PortableSin, StdSin, -1e5, 1e5, 1},
        {"cos far", PortableCos, StdCos, -1e5, 1e5, 1},
    };
    // Only the worst case per row is kept and reported, so one run shows the largest error of
    // every function instead of stopping at the first miss.
    std::mt19937_64 rng(17);
    for (const Accuracy &c : cases) {
        std::uniform_real_distribution<double> draw(c.low, c.high);
        std::int64_t worst = 0;
        double worst_at = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = draw(rng);
            const std::int64_t d = UlpDistance(c.portable(x), c.reference(x));
            if (d > worst) {
                worst = d;
                worst_at = x;
            }
        }
        EXPECT_LE(worst, c.max_ulps) << c.name << " at " << worst_at;
    }
}

// Within two units for the moderate exponents of gamma curves, guide weights, kernel shapes
// and step factors; the error grows slowly with |y log x|.
TEST(PortableElementary, PowAgreesWithTheCLibrary) {
    struct Range {
        double x_low, x_high, y_low, y_high;
        std::int64_t max_ulps;
    };
    // The allowed error grows with |y log x|: for x up to 2 and |y| up to 300 that product reaches
    // about 208, and the tolerance is 32 units.
    const Range ranges[] = {
        {0.0, 1.0, 0.4, 2.3, 2},    {0.0, 1e4, 0.5, 1.3, 2},       {1e-30, 1.0, -3.0, 3.0, 2},
        {3.9, 4.1, -40.0, 40.0, 8}, {0.5, 2.0, -300.0, 300.0, 32},
    };
    std::mt19937_64 rng(29);
    for (const Range &r : ranges) {
        std::uniform_real_distribution<double> draw_x(r.x_low, r.x_high);
        std::uniform_real_distribution<double> draw_y(r.y_low, r.y_high);
        for (int i = 0; i < 200000; ++i) {
            const double x = draw_x(rng);
            const double y = draw_y(rng);
            // ASSERT stops at the first miss and prints the pair, since one bad pair is already
            // enough to reproduce.
            ASSERT_LE(UlpDistance(PortablePow(x, y), std::pow(x, y)), r.max_ulps)
                << x << " ^ " << y;
        }
    }
    // Integer powers of two must be exact, for example PortablePow(2.0, -3) must equal 0.125.
    for (int k = -60; k <= 60; ++k) EXPECT_EQ(PortablePow(2.0, k), std::ldexp(1.0, k)) << k;
    EXPECT_EQ(PortablePow(4.0, 0.5), 2.0);
}

// The special values follow the C library.
TEST(PortableElementary, SpecialValuesFollowTheCLibrary) {
    // These cover overflow to infinity (710), underflow to zero (-746), a subnormal result (-740)
    // and an argument so small that the result rounds to 1.
    const double exp_args[] = {0.0, -0.0, kInf, -kInf, 710.0, -746.0, -740.0, 1e-300};
    for (double x : exp_args) EXPECT_EQ(PortableExp(x), std::exp(x)) << x;
    EXPECT_TRUE(std::isnan(PortableExp(kNaN)));

    // The last two are the smallest subnormal and the smallest normal double, so log must handle
    // subnormal input too.
    const double log_args[] = {0.0, -0.0, kInf, 1.0, 4.9e-324, 2.2250738585072014e-308};
    for (double x : log_args) EXPECT_EQ(PortableLog(x), std::log(x)) << x;
    EXPECT_TRUE(std::isnan(PortableLog(-1.0)));
    EXPECT_TRUE(std::isnan(PortableLog(kNaN)));

    // These pairs cover signed zeros with odd and even exponents, negative bases with integer
    // exponents, pow(1, NaN) and pow(NaN, 0) (both 1 in C), infinite operands, overflow, underflow
    // and 0^0.
    const double pow_args[][2] = {
        {0.0, 2.0},  {0.0, -2.0},  {-0.0, 3.0},   {-0.0, -3.0},   {-2.0, 3.0}, {-2.0, 2.0},
        {1.0, kNaN}, {kNaN, 0.0},  {kInf, 2.0},   {kInf, -2.0},   {0.5, kInf}, {0.5, -kInf},
        {2.0, kInf}, {2.0, -kInf}, {10.0, 400.0}, {10.0, -400.0}, {0.0, 0.0},
    };
    for (const auto &a : pow_args) {
        const double got = PortablePow(a[0], a[1]);
        const double want = std::pow(a[0], a[1]);
        // The comparison is by bits, so the sign of a zero or infinity must match too: pow(-0.0,
        // 3.0) is -0 and pow(-0.0, -3.0) is minus infinity.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
            << a[0] << " ^ " << a[1];
    }
    EXPECT_TRUE(std::isnan(PortablePow(-2.0, 0.5)));
    EXPECT_TRUE(std::isnan(PortablePow(kNaN, 1.0)));
    EXPECT_TRUE(std::isnan(PortableSin(kInf)));
    EXPECT_TRUE(std::isnan(PortableCos(kNaN)));
}

// Fractions of a turn against an extended-precision reference; whole turns added or taken
// away change no bit.
TEST(PortableElementary, CosSinOfTurnsIsExactInTheTurn) {
    const long long dens[] = {1, 2, 3, 4, 5, 7, 8, 12, 16, 60, 1000, 4096, 12000, 65537, 2 * 24001};
    for (long long den : dens) {
        // Each numerator runs over two turns either way; above 200 the step is 7, so den 48002
        // takes about 27430 steps instead of 192009.
        for (long long num = -2 * den; num <= 2 * den; num += den > 200 ? 7 : 1) {
            double c = 0, s = 0;
            PortableCosSinOfTurns(num, den, &c, &s);
            // The reference uses num % den, which keeps the sign of num, so -5/4 becomes -1/4
            // turn, the same angle as 3/4. This keeps the long double angle small.
            const long double angle =
                2.0L * std::numbers::pi_v<long double> * static_cast<long double>(num % den) / den;
            const auto want_c = static_cast<double>(std::cos(angle));
            const auto want_s = static_cast<double>(std::sin(angle));
            // 2.5e-16 is about one unit in the last place for values near 1.
            EXPECT_NEAR(c, want_c, 2.5e-16) << num << "/" << den;
            EXPECT_NEAR(s, want_s, 2.5e-16) << num << "/" << den;
            double c2 = 0, s2 = 0;
            // Six extra turns must give identical bits, so adding or removing whole turns may not
            // add any rounding.
            PortableCosSinOfTurns(num + 6 * den, den, &c2, &s2);
            EXPECT_EQ(c, c2);
            EXPECT_EQ(s, s2);
        }
    }
    double c = 0, s = 0;
    // A quarter turn must give exactly cos 0 and sin 1, which std::cos(pi / 2) in double does not.
    PortableCosSinOfTurns(1, 4, &c, &s);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(s, 1.0);
}

}  // namespace
}  // namespace corvex
