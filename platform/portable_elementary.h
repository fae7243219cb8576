// Elementary functions that give the same bits on every platform and compiler.
//
// The system libraries of the native and the Windows builds round exp, log,
// pow, sin and cos differently in the last bit for some arguments, and a
// last-bit difference in a twiddle factor, a kernel weight or a gamma curve
// becomes a different output level. These functions use only double additions,
// multiplications and divisions (their file is built without contracting a
// multiply and an add), so both builds compute them identically. Accuracy:
// within about one unit in the last place, except PortablePow with exponents of
// large magnitude (a few units) and PortableSin/PortableCos beyond about 8e5
// radians (argument reduction).
#pragma once

namespace corvex {

double PortableExp(double x);
// Natural logarithm; NaN below zero, minus infinity at zero.
double PortableLog(double x);
// x to the power y, with the special values of the C library.
double PortablePow(double x, double y);
double PortableSin(double x);
double PortableCos(double x);
// cos and sin of 2 pi num / den, reduced exactly in integers first (den > 0,
// |num| and |den| below 2^59).
void PortableCosSinOfTurns(long long num, long long den, double *cos_out, double *sin_out);

}  // namespace corvex
