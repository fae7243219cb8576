// The body of RecombineLanes, included once per instruction set by
// recombine_lanes_<set>.cpp, which sets its target first. RECOMBINE_LANES_NAME names the
// copy.
#include <cstdint>
#include <cstring>

#include "plugins/Multiscale/recombine_lanes.h"

namespace corvex::multiscale_contrast::detail {
namespace {

// Eight floats, eight doubles, and eight 64-bit integers the same size as D8, so a double vector's
// bits can be read as integers.
typedef float F8 __attribute__((vector_size(32)));
typedef double D8 __attribute__((vector_size(64)));
typedef std::int64_t I8 __attribute__((vector_size(64)));
constexpr std::int32_t kWidth = 8;

// e^x in double: x = n ln2 + r with |r| <= ln2 / 2, e^r by its Taylor series to the 13th
// power (truncation below 1e-17), scaled by 2^n through the exponent bits. Arguments are
// held within +-700, far outside anything the curve produces.
inline D8 Exp(D8 x) {
    const D8 lo = D8{} - 700.0, hi = D8{} + 700.0;
    x = x < lo ? lo : x;
    x = x > hi ? hi : x;
    // Adding 1.5 * 2^52 leaves x / ln2 rounded to the nearest integer in the low mantissa bits;
    // subtracting it again gives n. Example: x = 1 gives n = 1 and r of about 0.307.
    const D8 shift = D8{} + 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to integer
    const D8 t = x * 1.4426950408889634 + shift;
    const D8 n = t - shift;
    // Splitting ln2 into a high part and a small correction keeps r accurate for large n.
    const D8 r = (x - n * 0.6931471803691238) - n * 1.9082149292705877e-10;
    D8 p = D8{} + 1.0 / 6227020800.0;
    const double coefficients[] = {1.0 / 479001600.0,
                                   1.0 / 39916800.0,
                                   1.0 / 3628800.0,
                                   1.0 / 362880.0,
                                   1.0 / 40320.0,
                                   1.0 / 5040.0,
                                   1.0 / 720.0,
                                   1.0 / 120.0,
                                   1.0 / 24.0,
                                   1.0 / 6.0,
                                   0.5,
                                   1.0,
                                   1.0};
    // Horner's scheme from 1/13! down to 1, so p is the sum of r^k / k! for k from 0 to 13.
    for (double c : coefficients) p = p * r + c;
    I8 bits_t, bits_shift;
    std::memcpy(&bits_t, &t, sizeof(t));
    std::memcpy(&bits_shift, &shift, sizeof(shift));
    // The difference of the two bit patterns is n as an integer. Biased by 1023 and moved into the
    // exponent field it becomes 2^n; for example, n = 1 gives exponent 1024, which is 2.
    const I8 scale_bits = ((bits_t - bits_shift) + 1023) << 52;
    D8 scale;
    std::memcpy(&scale, &scale_bits, sizeof(scale));
    return p * scale;
}

inline F8 Load(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline D8 Wide(F8 v) { return __builtin_convertvector(v, D8); }
inline F8 Narrow(D8 v) { return __builtin_convertvector(v, F8); }

inline F8 Contribution(const RecombineConstants& k, std::int32_t band, F8 t, F8 d) {
    const F8 zero = F8{};
    if (!k.active[band]) return zero;
    const F8 a = 1.0f - t;
    const float ws = k.wS[band], wm = k.wM[band], wh = k.wH[band];
    // A degree-five Bernstein blend over t of the band's shadow, midtone and highlight weights,
    // plus t^5.
    const F8 s = a * 5.0f * a * a * a * t * ws + a * 10.0f * a * a * t * t * wm +
                 a * 10.0f * a * t * t * t * wm + a * 5.0f * t * t * t * t * wh + t * t * t * t * t;
    const F8 x = d * k.factor / 100.0f;
    const F8 z = (0.0f - s) * x;
    const D8 at_x = 1.0 / (1.0 + Exp(Wide(z)));
    const D8 at_half = 1.0 / (1.0 + Exp(-(Wide(s) / 2.0)));
    const D8 scale = at_half - 0.5;
    // Avoids dividing by zero where the sigmoid's scale rounds to nothing; those lanes are
    // replaced just below.
    const D8 safe_scale = scale == 0.0 ? D8{} + 1.0 : scale;
    // The sigmoid of s * x, scaled so the curve is 0 at x = 0 and 0.5 at x = 0.5. Example: x = 0.5
    // ends as 50 below.
    F8 curve = Narrow(0.5 * (at_x - 0.5) / safe_scale);
    // Tiny strengths: the curve's limit, as ContrastCurve gives.
    typedef std::int32_t Mask __attribute__((vector_size(32)));
    curve = __builtin_convertvector(scale == 0.0, Mask) ? x : curve;
    const F8 positive = 100.0f * curve;
    const F8 negative = (s + 1.0f) * d;
    // Positive s uses the curve, negative s scales the detail by s + 1, and zero adds nothing.
    // Example: s = -0.5 with d = 0.2 gives 0.1.
    return s > zero ? positive : (s < zero ? negative : zero);
}

inline F8 Clamp01(D8 channel) {
    F8 c = Narrow(channel);
    c = c > 1.0f ? F8{} + 1.0f : c;
    return c < 0.0f ? F8{} : c;
}

}  // namespace

void RECOMBINE_LANES_NAME(const RecombineConstants& k, const RecombineRowInput& in,
                          std::int32_t count, float* red, float* green, float* blue) {
    std::int32_t x = 0;
    for (; x + kWidth <= count; x += kWidth) {
        const F8 y = Load(in.y + x), l1 = Load(in.layer1 + x), l3 = Load(in.layer3 + x),
                 l5 = Load(in.layer5 + x);
        const F8 added = Contribution(k, 0, y, y - l1) + Contribution(k, 1, l3, l1 - l3) +
                         Contribution(k, 2, l5, l3 - l5);
        // Protect edges scales the added detail by one minus the edge value, so an edge value of 1
        // keeps y unchanged.
        const F8 out_y = k.protect_edges ? y + added * (1.0f - Load(in.edges + x)) : added + y;
        const D8 wy = Wide(out_y), u = Wide(Load(in.u + x)), v = Wide(Load(in.v + x));
        // Converts Y'UV back to RGB in double; each channel is narrowed to float and held within
        // [0, 1].
        const F8 r = Clamp01(wy + 1.14 * v);
        const F8 g = Clamp01(wy - 0.395 * u - 0.581 * v);
        const F8 b = Clamp01(wy + 2.032 * u);
        std::memcpy(red + x, &r, sizeof(r));
        std::memcpy(green + x, &g, sizeof(g));
        std::memcpy(blue + x, &b, sizeof(b));
    }
    // Leftover pixels go to RecombineRow. Example: a count of 20 runs two groups of eight here and
    // four pixels there.
    if (x < count)
        RecombineRow(k,
                     {in.y + x, in.u + x, in.v + x, in.layer1 + x, in.layer3 + x, in.layer5 + x,
                      in.edges + x},
                     count - x, red + x, green + x, blue + x);
}

}  // namespace corvex::multiscale_contrast::detail
