// Butterfly kernels and the per-block work of the two-dimensional passes.
//
// Included once per instruction set by fft_kernels_<isa>.cpp, after that file has
// selected its target and opened its own namespace; everything here has internal
// linkage and uses no standard-library code, so nothing compiled for a wider
// instruction set can leak into code that runs on a narrower processor.
//
// Data layout: a batch of `kLanes` transforms of length n is stored split and
// interleaved by lane: element k of lane l is re[k * kLanes + l] and im[k * kLanes + l].
// Every butterfly works on whole lane vectors, so the arithmetic is vectorised across
// transforms (rows or columns of a plane), never across the elements of one transform.
// The single-transform path of the one-dimensional interface uses one lane; the rows of
// planes with few rows go in narrow batches of kNarrowLanes.
//
// Transforms are unnormalised forward DFTs, sign minus. The unnormalised inverse is the
// forward transform with the real and imaginary parts exchanged on input and output.

namespace {

inline constexpr int kLanes = 16;
// Lanes of a narrow batch of rows, for planes with too few rows to fill wide batches.
inline constexpr int kNarrowLanes = 4;

template <int B>
struct LaneVecOf {
    typedef float type __attribute__((vector_size(B * sizeof(float))));
};
template <>
struct LaneVecOf<1> {
    typedef float type;
};
using LaneVec = LaneVecOf<kLanes>::type;
template <int L>
using LanesOf = typename LaneVecOf<L>::type;

template <typename V>
struct Cx {
    V re, im;
};

template <typename V>
inline __attribute__((always_inline)) V Splat(float s) {
    if constexpr (sizeof(V) == sizeof(float)) {
        return s;
    } else {
        return V{} + s;
    }
}

template <typename V>
inline __attribute__((always_inline)) Cx<V> Add(Cx<V> a, Cx<V> b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename V>
inline __attribute__((always_inline)) Cx<V> Sub(Cx<V> a, Cx<V> b) {
    return {a.re - b.re, a.im - b.im};
}
// a * (-i)
template <typename V>
inline __attribute__((always_inline)) Cx<V> MulMinusI(Cx<V> a) {
    return {a.im, -a.re};
}
// a * (wr + i wi) with a scalar twiddle shared by every lane.
template <typename V>
inline __attribute__((always_inline)) Cx<V> MulScalar(Cx<V> a, float wr, float wi) {
    return {a.re * wr - a.im * wi, a.re * wi + a.im * wr};
}

// ---- Butterflies: in-place forward DFT of length P on a[0..P-1]. ----

template <typename V>
inline __attribute__((always_inline)) void Butterfly2(Cx<V>* a) {
    const Cx<V> t = a[1];
    a[1] = Sub(a[0], t);
    a[0] = Add(a[0], t);
}

template <typename V>
inline __attribute__((always_inline)) void Butterfly3(Cx<V>* a) {
    constexpr float kHalf = 0.5f;
    constexpr float kSin = 0.866025403784438647f;  // sin(2 pi / 3)
    const Cx<V> t = Add(a[1], a[2]);
    const Cx<V> d = MulMinusI(Sub(a[1], a[2]));
    const Cx<V> s = {a[0].re - t.re * kHalf, a[0].im - t.im * kHalf};
    a[0] = Add(a[0], t);
    a[1] = {s.re + d.re * kSin, s.im + d.im * kSin};
    a[2] = {s.re - d.re * kSin, s.im - d.im * kSin};
}

template <typename V>
inline __attribute__((always_inline)) void Butterfly4(Cx<V>* a) {
    const Cx<V> t0 = Add(a[0], a[2]);
    const Cx<V> t1 = Sub(a[0], a[2]);
    const Cx<V> t2 = Add(a[1], a[3]);
    const Cx<V> t3 = MulMinusI(Sub(a[1], a[3]));
    a[0] = Add(t0, t2);
    a[2] = Sub(t0, t2);
    a[1] = Add(t1, t3);
    a[3] = Sub(t1, t3);
}

template <typename V>
inline __attribute__((always_inline)) void Butterfly5(Cx<V>* a) {
    constexpr float kC1 = 0.309016994374947424f;   // cos(2 pi / 5)
    constexpr float kC2 = -0.809016994374947424f;  // cos(4 pi / 5)
    constexpr float kS1 = 0.951056516295153572f;   // sin(2 pi / 5)
    constexpr float kS2 = 0.587785252292473129f;   // sin(4 pi / 5)
    const Cx<V> t1 = Add(a[1], a[4]);
    const Cx<V> t2 = Add(a[2], a[3]);
    const Cx<V> d1 = MulMinusI(Sub(a[1], a[4]));
    const Cx<V> d2 = MulMinusI(Sub(a[2], a[3]));
    const Cx<V> a0 = a[0];
    const Cx<V> c1 = {a0.re + t1.re * kC1 + t2.re * kC2, a0.im + t1.im * kC1 + t2.im * kC2};
    const Cx<V> c2 = {a0.re + t1.re * kC2 + t2.re * kC1, a0.im + t1.im * kC2 + t2.im * kC1};
    const Cx<V> s1 = {d1.re * kS1 + d2.re * kS2, d1.im * kS1 + d2.im * kS2};
    const Cx<V> s2 = {d1.re * kS2 - d2.re * kS1, d1.im * kS2 - d2.im * kS1};
    a[0] = Add(a0, Add(t1, t2));
    a[1] = Add(c1, s1);
    a[4] = Sub(c1, s1);
    a[2] = Add(c2, s2);
    a[3] = Sub(c2, s2);
}

template <typename V>
inline __attribute__((always_inline)) void Butterfly8(Cx<V>* a) {
    constexpr float kH = 0.707106781186547524f;  // 1 / sqrt(2)
    Cx<V> e[4] = {a[0], a[2], a[4], a[6]};
    Cx<V> o[4] = {a[1], a[3], a[5], a[7]};
    Butterfly4(e);
    Butterfly4(o);
    // o[q] *= exp(-2 pi i q / 8)
    o[1] = {(o[1].re + o[1].im) * kH, (o[1].im - o[1].re) * kH};
    o[2] = MulMinusI(o[2]);
    o[3] = {(o[3].im - o[3].re) * kH, -(o[3].re + o[3].im) * kH};
    for (int q = 0; q < 4; ++q) {
        a[q] = Add(e[q], o[q]);
        a[q + 4] = Sub(e[q], o[q]);
    }
}

template <typename V, int P>
inline __attribute__((always_inline)) void SmallButterfly(Cx<V>* a) {
    if constexpr (P == 2) Butterfly2(a);
    if constexpr (P == 3) Butterfly3(a);
    if constexpr (P == 4) Butterfly4(a);
    if constexpr (P == 5) Butterfly5(a);
    if constexpr (P == 8) Butterfly8(a);
}

// ---- Stages (self-sorting): element j + L * q of output block k is the q-th output of
// the butterfly over input elements (k + r * m) * L + j, m = 0..p-1, twiddled by
// exp(-2 pi i j m / (L p)). ----

template <typename V, int P>
void SmallRadixStage(const FftStage& st, const V* xr, const V* xi, V* yr, V* yi) {
    const Idx span = st.span;
    const Idx stride = static_cast<Idx>(st.rest) * span;
    for (Idx k = 0; k < st.rest; ++k) {
        const V* in_r = xr + k * span;
        const V* in_i = xi + k * span;
        V* out_r = yr + k * span * P;
        V* out_i = yi + k * span * P;
        if (span == 1) {
            Cx<V> a[P];
            for (int m = 0; m < P; ++m) a[m] = {in_r[m * stride], in_i[m * stride]};
            SmallButterfly<V, P>(a);
            for (int q = 0; q < P; ++q) {
                out_r[q] = a[q].re;
                out_i[q] = a[q].im;
            }
            continue;
        }
        const float* tw_r = st.tw_re;
        const float* tw_i = st.tw_im;
        for (Idx j = 0; j < span; ++j, tw_r += P - 1, tw_i += P - 1) {
            Cx<V> a[P];
            a[0] = {in_r[j], in_i[j]};
            for (int m = 1; m < P; ++m) {
                a[m] = MulScalar(Cx<V>{in_r[j + m * stride], in_i[j + m * stride]}, tw_r[m - 1],
                                 tw_i[m - 1]);
            }
            SmallButterfly<V, P>(a);
            for (int q = 0; q < P; ++q) {
                out_r[j + q * span] = a[q].re;
                out_i[j + q * span] = a[q].im;
            }
        }
    }
}

// Odd radix up to kMaxDirectRadix: direct DFT using the symmetry of the roots of unity.
template <typename V>
void OddRadixStage(const FftStage& st, const V* xr, const V* xi, V* yr, V* yi) {
    const int p = st.radix;
    const int h = (p - 1) / 2;
    const Idx span = st.span;
    const Idx stride = static_cast<Idx>(st.rest) * span;
    Cx<V> a[kMaxDirectRadix];
    Cx<V> t[kMaxDirectRadix / 2 + 1];
    Cx<V> d[kMaxDirectRadix / 2 + 1];
    for (Idx k = 0; k < st.rest; ++k) {
        const V* in_r = xr + k * span;
        const V* in_i = xi + k * span;
        V* out_r = yr + k * span * p;
        V* out_i = yi + k * span * p;
        for (Idx j = 0; j < span; ++j) {
            const float* tw_r = st.tw_re + j * (p - 1);
            const float* tw_i = st.tw_im + j * (p - 1);
            a[0] = {in_r[j], in_i[j]};
            for (int m = 1; m < p; ++m) {
                const Cx<V> x = {in_r[j + m * stride], in_i[j + m * stride]};
                a[m] = j == 0 ? x : MulScalar(x, tw_r[m - 1], tw_i[m - 1]);
            }
            Cx<V> sum = a[0];
            for (int m = 1; m <= h; ++m) {
                t[m] = Add(a[m], a[p - m]);
                d[m] = Sub(a[m], a[p - m]);
                sum = Add(sum, t[m]);
            }
            out_r[j] = sum.re;
            out_i[j] = sum.im;
            for (int q = 1; q <= h; ++q) {
                const float* c = st.cos_pq + (q - 1) * h;
                const float* s = st.sin_pq + (q - 1) * h;
                Cx<V> cs = a[0];
                Cx<V> ss = {V{}, V{}};
                for (int m = 1; m <= h; ++m) {
                    cs.re += t[m].re * c[m - 1];
                    cs.im += t[m].im * c[m - 1];
                    ss.re += d[m].re * s[m - 1];
                    ss.im += d[m].im * s[m - 1];
                }
                // y[q] = cs - i ss, y[p - q] = cs + i ss
                out_r[j + q * span] = cs.re + ss.im;
                out_i[j + q * span] = cs.im - ss.re;
                out_r[j + (p - q) * span] = cs.re - ss.im;
                out_i[j + (p - q) * span] = cs.im + ss.re;
            }
        }
    }
}

template <typename V>
void RunStage(const FftStage& st, const V* xr, const V* xi, V* yr, V* yi) {
    switch (st.radix) {
        case 2: SmallRadixStage<V, 2>(st, xr, xi, yr, yi); break;
        case 3: SmallRadixStage<V, 3>(st, xr, xi, yr, yi); break;
        case 4: SmallRadixStage<V, 4>(st, xr, xi, yr, yi); break;
        case 5: SmallRadixStage<V, 5>(st, xr, xi, yr, yi); break;
        case 8: SmallRadixStage<V, 8>(st, xr, xi, yr, yi); break;
        default: OddRadixStage<V>(st, xr, xi, yr, yi); break;
    }
}

template <typename V>
void CopyVecs(const V* from, V* to, Idx count) {
    for (Idx i = 0; i < count; ++i) to[i] = from[i];
}

// Runs the radix stages on (xr, xi), each stage writing into the other pair: the result
// ends in (xr, xi) after an even number of stages and in (yr, yi) after an odd one.
template <typename V>
void PingPongStages(const FftPlanView& plan, V* xr, V* xi, V* yr, V* yi) {
    for (int s = 0; s < plan.stage_count; ++s) {
        RunStage(plan.stages[s], xr, xi, yr, yi);
        V* tr = xr;
        V* ti = xi;
        xr = yr;
        xi = yi;
        yr = tr;
        yi = ti;
    }
}

// Runs the radix stages on (re, im), using (sr, si) as the other half of the ping-pong.
// The result is left in (re, im).
template <typename V>
void RunStages(const FftPlanView& plan, V* re, V* im, V* sr, V* si) {
    PingPongStages(plan, re, im, sr, si);
    if (plan.stage_count % 2 == 1) {
        CopyVecs(sr, re, plan.n);
        CopyVecs(si, im, plan.n);
    }
}

// Forward transform of one batch in place in (re, im); `work` holds
// FftScratchFloats(plan, lanes) floats, aligned like V.
template <typename V>
void Transform(const FftPlanView& plan, V* re, V* im, V* work) {
    if (plan.m == 0) {
        RunStages(plan, re, im, work, work + plan.n);
        return;
    }
    // Chirp-z: X[k] = conj(c[k]) * sum_j (x[j] conj(c[j])) c[k - j], a circular
    // convolution of length m done with two smooth transforms.
    const Idx n = plan.n;
    const Idx m = plan.m;
    V* ur = work;
    V* ui = work + m;
    V* sr = work + 2 * m;
    V* si = work + 3 * m;
    for (Idx k = 0; k < n; ++k) {
        const float cr = plan.chirp_re[k];
        const float ci = plan.chirp_im[k];
        ur[k] = re[k] * cr + im[k] * ci;
        ui[k] = im[k] * cr - re[k] * ci;
    }
    for (Idx k = n; k < m; ++k) {
        ur[k] = V{};
        ui[k] = V{};
    }
    RunStages(*plan.smooth, ur, ui, sr, si);
    for (Idx k = 0; k < m; ++k) {
        const Cx<V> u = MulScalar(Cx<V>{ur[k], ui[k]}, plan.filter_re[k], plan.filter_im[k]);
        ur[k] = u.re;
        ui[k] = u.im;
    }
    RunStages(*plan.smooth, ui, ur, si, sr);  // unnormalised inverse
    for (Idx k = 0; k < n; ++k) {
        const float cr = plan.chirp_re[k];
        const float ci = plan.chirp_im[k];
        re[k] = ur[k] * cr + ui[k] * ci;
        im[k] = ui[k] * cr - ur[k] * ci;
    }
}

template <typename V = LaneVec>
inline __attribute__((always_inline)) V LoadUnaligned(const float* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <typename V>
inline __attribute__((always_inline)) void StoreUnaligned(float* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// `count` <= (lanes of V) floats from p, the rest zero.
template <typename V = LaneVec>
inline __attribute__((always_inline)) V LoadChunk(const float* p, Idx count) {
    if (count == Idx{sizeof(V) / sizeof(float)}) return LoadUnaligned<V>(p);
    V v = {};
    for (Idx i = 0; i < count; ++i) v[i] = p[i];
    return v;
}
template <typename V>
inline __attribute__((always_inline)) void StoreChunk(float* p, Idx count, V v) {
    if (count == Idx{sizeof(V) / sizeof(float)}) {
        StoreUnaligned(p, v);
        return;
    }
    for (Idx i = 0; i < count; ++i) p[i] = v[i];
}

typedef int LaneMask __attribute__((vector_size(kLanes * sizeof(int))));

// One step of the 16 x 16 transpose: exchanges bit `B` of the row and column index.
template <int B>
inline __attribute__((always_inline)) void TransposeStep(LaneVec* r) {
    static_assert(kLanes == 16);
    constexpr LaneMask kLo = B == 1   ? LaneMask{0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30}
                             : B == 2 ? LaneMask{0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29}
                             : B == 4 ? LaneMask{0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27}
                                      : LaneMask{0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    constexpr LaneMask kHi = B == 1   ? LaneMask{1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31}
                             : B == 2 ? LaneMask{2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31}
                             : B == 4 ? LaneMask{4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31}
                                      : LaneMask{8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31};
    for (int i = 0; i < kLanes; ++i) {
        if (i & B) continue;
        const LaneVec lo = __builtin_shuffle(r[i], r[i + B], kLo);
        const LaneVec hi = __builtin_shuffle(r[i], r[i + B], kHi);
        r[i] = lo;
        r[i + B] = hi;
    }
}

// r[i][j] becomes r[j][i].
inline void Transpose(LaneVec* r) {
    TransposeStep<8>(r);
    TransposeStep<4>(r);
    TransposeStep<2>(r);
    TransposeStep<1>(r);
}

inline __attribute__((always_inline)) LaneVec Reverse(LaneVec v) {
    constexpr LaneMask kReverse = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    return __builtin_shuffle(v, kReverse);
}

// Block work areas: data (re, im) of n lane vectors each, then the transform's scratch.
template <typename V>
struct Block {
    V* re;
    V* im;
    V* work;
};
template <typename V>
inline Block<V> BlockIn(float* ws, Idx n) {
    V* base = reinterpret_cast<V*>(ws);
    return {base, base + n, base + 2 * n};
}

// The radix stages alternate between a block's data and its scratch, so with an odd number
// of them a batch that starts in the scratch ends in the data without a copy back.
inline bool StartsInScratch(const FftPlanView& plan) {
    return plan.m == 0 && plan.stage_count % 2 == 1;
}

// Forward transform of a block's batch from `from` (the block's data, or its scratch when
// StartsInScratch) into the block's data.
template <typename V>
void TransformIntoData(const FftPlanView& plan, const Block<V>& b, V* from_re, V* from_im) {
    if (from_re == b.re) {
        Transform(plan, b.re, b.im, b.work);
    } else {
        PingPongStages(plan, from_re, from_im, b.re, b.im);
    }
}

// Rows (2 first_pair + 2 l + parity) of `plane`, columns x0 .. x0 + count - 1, as lane
// vectors over l (rows beyond `height` read as zero): to[x] for x < count.
template <int L>
inline void GatherRowTile(const float* plane, Idx w, Idx height, Idx first_pair, int parity,
                          Idx x0, Idx count, LanesOf<L>* to) {
    if constexpr (L != kLanes) {
        // Narrow batches: few rows, so the element-wise copy costs little.
        for (Idx x = 0; x < count; ++x) to[x] = LanesOf<L>{};
        for (int l = 0; l < L; ++l) {
            const Idx y = 2 * (first_pair + l) + parity;
            if (y >= height) break;
            const float* row = plane + y * w + x0;
            for (Idx x = 0; x < count; ++x) to[x][l] = row[x];
        }
    } else {
        // Sixteen rows are read side by side, more streams than the processor follows on
        // its own, so the next lines of each row are requested ahead.
        // A whole tile is transposed where it lands; only the last, partial one of a row
        // goes through a local tile (its destination ends after `count` vectors).
        constexpr Idx kAhead = 4 * kLanes;
        LaneVec partial[kLanes];
        LaneVec* tile = count == kLanes ? to : partial;
        for (int l = 0; l < kLanes; ++l) {
            const Idx y = 2 * (first_pair + l) + parity;
            if (y < height && x0 + kAhead < w) __builtin_prefetch(plane + y * w + x0 + kAhead);
            tile[l] = y < height ? LoadChunk(plane + y * w + x0, count) : LaneVec{};
        }
        Transpose(tile);
        if (tile == partial) {
            for (Idx x = 0; x < count; ++x) to[x] = partial[x];
        }
    }
}

// The inverse of GatherRowTile: from[x] (lane vectors over l) to the rows' columns.
// `from` holds L vectors (those from `count` on are ignored) and is used up: a wide tile is
// transposed in place.
template <int L>
inline void ScatterRowTile(float* plane, Idx w, Idx height, Idx first_pair, int parity, Idx x0,
                           Idx count, LanesOf<L>* from) {
    if constexpr (L != kLanes) {
        for (int l = 0; l < L; ++l) {
            const Idx y = 2 * (first_pair + l) + parity;
            if (y >= height) break;
            float* row = plane + y * w + x0;
            for (Idx x = 0; x < count; ++x) row[x] = from[x][l];
        }
    } else {
        // The lines ahead are asked for before they are written, as GatherRowTile does
        // before it reads.
        constexpr Idx kAhead = 4 * kLanes;
        LaneVec* tile = from;
        for (Idx x = count; x < kLanes; ++x) tile[x] = LaneVec{};
        Transpose(tile);
        for (int l = 0; l < kLanes; ++l) {
            const Idx y = 2 * (first_pair + l) + parity;
            if (y >= height) break;
            if (x0 + kAhead < w) __builtin_prefetch(plane + y * w + x0 + kAhead, 1);
            StoreChunk(plane + y * w + x0, count, tile[l]);
        }
    }
}

// Columns x0 .. x0 + count - 1 (count <= kColumnGroups * kLanes) of both planes,
// transformed in place, in groups of kLanes. Each row of a column block is a separate
// cache line (or two) far from the last one: the rows are requested well ahead of their
// use, and two groups side by side make each visit to a row fetch twice as much.
// With `mirror` (a forward transform of a real plane's row spectra, columns 0 .. w / 2)
// the columns above w / 2 are written too, from F[w - u, h - v] = conj F[u, v]. With
// `hermitian` (inverse) the columns are first combined with their mirror columns.
inline constexpr int kColumnGroups = 2;

void ColumnsBlock(const FftPlanView& plan, float* re, float* im, Idx w, Idx x0, int count,
                  bool inverse, bool mirror, bool hermitian, float* ws) {
    const Idx h = plan.n;
    LaneVec* base = reinterpret_cast<LaneVec*>(ws);
    LaneVec* g_re[kColumnGroups];
    LaneVec* g_im[kColumnGroups];
    Idx g_count[kColumnGroups];
    int groups = 0;
    for (int g = 0; g < kColumnGroups; ++g) {
        g_re[g] = base + 2 * g * h;
        g_im[g] = base + (2 * g + 1) * h;
        const Idx left = count - g * kLanes;
        g_count[g] = left <= 0 ? 0 : (left < kLanes ? left : kLanes);
        if (g_count[g] > 0) groups = g + 1;
    }
    LaneVec* work = base + 2 * kColumnGroups * h;
    // Most blocks are whole: their rows are copied without per-group counts.
    const bool whole_block = count == kColumnGroups * kLanes;
    constexpr Idx kAhead = 24;
    for (Idx y = 0; y < h; ++y) {
        const Idx row = y * w + x0;
        if (y + kAhead < h) {
            for (int g = 0; g < groups; ++g) {
                __builtin_prefetch(re + row + kAhead * w + g * kLanes);
                __builtin_prefetch(im + row + kAhead * w + g * kLanes);
            }
        }
        if (whole_block) {
            for (int g = 0; g < kColumnGroups; ++g) {
                g_re[g][y] = LoadUnaligned(re + row + g * kLanes);
                g_im[g][y] = LoadUnaligned(im + row + g * kLanes);
            }
            continue;
        }
        for (int g = 0; g < groups; ++g) {
            g_re[g][y] = LoadChunk(re + row + g * kLanes, g_count[g]);
            g_im[g][y] = LoadChunk(im + row + g * kLanes, g_count[g]);
        }
    }
    if (hermitian) {
        // Twice the Hermitian part, F[u, v] + conj F[w - u, h - v]: its inverse is twice
        // the real part of the inverse of F. Mirror columns above w / 2 are only read here;
        // the self-mirrored columns 0 and w / 2 are read in full before anything is written.
        for (int g = 0; g < groups; ++g) {
            const Idx gx = x0 + g * kLanes;
            const bool whole = gx >= 1 && gx + kLanes - 1 <= (w - 1) / 2;
            for (Idx y = 0; y < h; ++y) {
                const Idx my = y == 0 ? 0 : h - y;
                const float* mr = re + my * w;
                const float* mi = im + my * w;
                if (my > kAhead) __builtin_prefetch(mr - kAhead * w + w - gx - (kLanes - 1));
                if (my > kAhead) __builtin_prefetch(mi - kAhead * w + w - gx - (kLanes - 1));
                LaneVec m_re, m_im;
                if (whole) {
                    m_re = Reverse(LoadUnaligned(mr + w - gx - (kLanes - 1)));
                    m_im = Reverse(LoadUnaligned(mi + w - gx - (kLanes - 1)));
                } else {
                    m_re = LaneVec{};
                    m_im = LaneVec{};
                    for (Idx l = 0; l < g_count[g]; ++l) {
                        const Idx u = gx + l;
                        const Idx mu = u == 0 ? 0 : w - u;
                        m_re[l] = mr[mu];
                        m_im[l] = mi[mu];
                    }
                }
                g_re[g][y] += m_re;
                g_im[g][y] -= m_im;
            }
        }
    }
    // Where each group's result ends. The stages alternate between a group's data and a
    // scratch of the same size: with an odd number of them the first group ends in the
    // work area and each later one in the data of the group before, so nothing is copied
    // back. (A group's re and im parts are adjacent, like the two halves of the work area.)
    LaneVec* out_re[kColumnGroups];
    LaneVec* out_im[kColumnGroups];
    const bool odd_stages = plan.m == 0 && plan.stage_count % 2 == 1;
    LaneVec* spare = work;
    for (int g = 0; g < groups; ++g) {
        out_re[g] = odd_stages ? spare : g_re[g];
        out_im[g] = odd_stages ? spare + h : g_im[g];
        if (odd_stages) {
            if (inverse) {
                PingPongStages(plan, g_im[g], g_re[g], out_im[g], out_re[g]);
            } else {
                PingPongStages(plan, g_re[g], g_im[g], out_re[g], out_im[g]);
            }
            spare = g_re[g];
        } else if (inverse) {
            Transform(plan, g_im[g], g_re[g], work);
        } else {
            Transform(plan, g_re[g], g_im[g], work);
        }
    }
    // The rows were read long ago and have left the nearer caches: they are asked for
    // ahead of the stores too, or every store waits for its line.
    for (Idx y = 0; y < h; ++y) {
        const Idx row = y * w + x0;
        if (y + kAhead < h) {
            for (int g = 0; g < groups; ++g) {
                __builtin_prefetch(re + row + kAhead * w + g * kLanes, 1);
                __builtin_prefetch(im + row + kAhead * w + g * kLanes, 1);
            }
        }
        if (whole_block) {
            for (int g = 0; g < kColumnGroups; ++g) {
                StoreUnaligned(re + row + g * kLanes, out_re[g][y]);
                StoreUnaligned(im + row + g * kLanes, out_im[g][y]);
            }
            continue;
        }
        for (int g = 0; g < groups; ++g) {
            StoreChunk(re + row + g * kLanes, g_count[g], out_re[g][y]);
            StoreChunk(im + row + g * kLanes, g_count[g], out_im[g][y]);
        }
    }
    if (!mirror) return;
    for (int g = 0; g < groups; ++g) {
        // Columns u in [first, last] have a mirror column w - u above w / 2.
        const Idx gx = x0 + g * kLanes;
        const Idx first = gx > 1 ? gx : 1;
        const Idx last = gx + g_count[g] - 1 < (w - 1) / 2 ? gx + g_count[g] - 1 : (w - 1) / 2;
        if (first > last) continue;
        const bool whole = first == gx && last == gx + kLanes - 1;
        for (Idx y = 0; y < h; ++y) {
            const Idx my = y == 0 ? 0 : h - y;
            float* mr = re + my * w;
            float* mi = im + my * w;
            if (my > kAhead) {
                __builtin_prefetch(mr - kAhead * w + w - gx - (kLanes - 1), 1);
                __builtin_prefetch(mi - kAhead * w + w - gx - (kLanes - 1), 1);
            }
            if (whole) {
                // Columns w - gx - 15 .. w - gx take the lanes in reverse order.
                StoreUnaligned(mr + w - gx - (kLanes - 1), Reverse(out_re[g][y]));
                StoreUnaligned(mi + w - gx - (kLanes - 1), -Reverse(out_im[g][y]));
            } else {
                for (Idx u = first; u <= last; ++u) {
                    mr[w - u] = out_re[g][y][u - gx];
                    mi[w - u] = -out_im[g][y][u - gx];
                }
            }
        }
    }
}

// Forward transform of real rows, two per lane: lane l carries row 2 (first_pair + l) as
// its real part and the next row as its imaginary part. The two spectra are separated by
// their symmetry and written for columns 0 .. w / 2 (real and imaginary planes).
template <int L>
void ForwardRealRowsBlock(const FftPlanView& plan, float* re, float* im, Idx height,
                          Idx first_pair, float* ws) {
    const Idx w = plan.n;
    using V = LanesOf<L>;
    Block<V> b = BlockIn<V>(ws, w);
    V* in_re = StartsInScratch(plan) ? b.work : b.re;
    V* in_im = StartsInScratch(plan) ? b.work + w : b.im;
    for (Idx x0 = 0; x0 < w; x0 += L) {
        const Idx count = w - x0 < L ? w - x0 : L;
        GatherRowTile<L>(re, w, height, first_pair, 0, x0, count, in_re + x0);
        GatherRowTile<L>(re, w, height, first_pair, 1, x0, count, in_im + x0);
    }
    TransformIntoData(plan, b, in_re, in_im);
    const Idx half = w / 2;
    for (Idx k0 = 0; k0 <= half; k0 += L) {
        const Idx kn = half + 1 - k0 < L ? half + 1 - k0 : L;
        V ar[L], ai[L], cr[L], ci[L];
        for (Idx t = 0; t < kn; ++t) {
            const Idx k = k0 + t;
            const Idx km = k == 0 ? 0 : w - k;
            const V zr = b.re[k], zi = b.im[k], mr = b.re[km], mi = b.im[km];
            ar[t] = (zr + mr) * 0.5f;
            ai[t] = (zi - mi) * 0.5f;
            cr[t] = (zi + mi) * 0.5f;
            ci[t] = (mr - zr) * 0.5f;
        }
        ScatterRowTile<L>(re, w, height, first_pair, 0, k0, kn, ar);
        ScatterRowTile<L>(im, w, height, first_pair, 0, k0, kn, ai);
        ScatterRowTile<L>(re, w, height, first_pair, 1, k0, kn, cr);
        ScatterRowTile<L>(im, w, height, first_pair, 1, k0, kn, ci);
    }
}

// Inverse transform of rows whose result is real, two per lane, written to the real plane
// times `scale`. Each row's spectrum is first reduced to its Hermitian part (whose
// inverse is the real part of the row's inverse). With `half_input` only columns
// 0 .. w / 2 are read and the rest is taken as their conjugate mirror.
template <int L>
void InverseRealRowsBlock(const FftPlanView& plan, float* re, float* im, Idx height,
                          Idx first_pair, bool half_input, float scale, float* ws) {
    const Idx w = plan.n;
    const Idx half = w / 2;
    using V = LanesOf<L>;
    Block<V> b = BlockIn<V>(ws, w);
    // Row a (even) to b.re / b.im, row b (odd) to the two halves of the scratch.
    V* a_re = b.re;
    V* a_im = b.im;
    V* b_re = b.work;
    V* b_im = b.work + w;
    const Idx stored = half_input ? half + 1 : w;
    for (Idx x0 = 0; x0 < stored; x0 += L) {
        const Idx count = stored - x0 < L ? stored - x0 : L;
        GatherRowTile<L>(re, w, height, first_pair, 0, x0, count, a_re + x0);
        GatherRowTile<L>(im, w, height, first_pair, 0, x0, count, a_im + x0);
        GatherRowTile<L>(re, w, height, first_pair, 1, x0, count, b_re + x0);
        GatherRowTile<L>(im, w, height, first_pair, 1, x0, count, b_im + x0);
    }
    // z = 2 herm(a) + 2 i herm(b), herm(x)[k] = (x[k] + conj x[-k]) / 2, into (z_re, z_im):
    // the block's data, or the scratch (over row b, in place: each step reads entries k
    // and w - k before it writes them) when the stages start there.
    V* z_re = StartsInScratch(plan) ? b_re : b.re;
    V* z_im = StartsInScratch(plan) ? b_im : b.im;
    for (Idx k = 0; k <= half; ++k) {
        const Idx m = k == 0 ? 0 : w - k;
        const V ar = a_re[k], ai = a_im[k], br = b_re[k], bi = b_im[k];
        if (half_input) {
            if (m == k) {  // zero and (even w) Nyquist frequency: real parts only
                z_re[k] = ar + ar;
                z_im[k] = br + br;
                continue;
            }
            z_re[k] = (ar - bi) * 2.0f;
            z_im[k] = (ai + br) * 2.0f;
            z_re[m] = (ar + bi) * 2.0f;
            z_im[m] = (br - ai) * 2.0f;
        } else {
            const V mr = a_re[m], mi = a_im[m], nr = b_re[m], ni = b_im[m];
            z_re[k] = (ar + mr) - (bi - ni);
            z_im[k] = (ai - mi) + (br + nr);
            z_re[m] = (mr + ar) - (ni - bi);
            z_im[m] = (mi - ai) + (nr + br);
        }
    }
    // The unnormalised inverse, the forward transform with the parts exchanged.
    TransformIntoData(plan, Block<V>{b.im, b.re, b.work}, z_im, z_re);
    const float s = 0.5f * scale;
    for (Idx k0 = 0; k0 < w; k0 += L) {
        const Idx kn = w - k0 < L ? w - k0 : L;
        V vr[L], vi[L];
        for (Idx t = 0; t < kn; ++t) {
            vr[t] = b.re[k0 + t] * s;
            vi[t] = b.im[k0 + t] * s;
        }
        ScatterRowTile<L>(re, w, height, first_pair, 0, k0, kn, vr);
        ScatterRowTile<L>(re, w, height, first_pair, 1, k0, kn, vi);
    }
}

}  // namespace

// Entry points of this instruction set (external linkage, in the per-ISA namespace).
void ColumnsBlockEntry(const FftPlanView& plan, float* re, float* im, Idx w, Idx x0,
                       int count, int mode, float* ws) {
    // mode: 0 forward, 1 forward with mirror, 2 inverse, 3 inverse of the Hermitian part
    ColumnsBlock(plan, re, im, w, x0, count, mode >= 2, mode == 1, mode == 3, ws);
}
void ForwardRealRowsEntry(const FftPlanView& plan, float* re, float* im, Idx height,
                          Idx first_pair, float* ws) {
    ForwardRealRowsBlock<kLanes>(plan, re, im, height, first_pair, ws);
}
void ForwardRealRowsNarrowEntry(const FftPlanView& plan, float* re, float* im, Idx height,
                                Idx first_pair, float* ws) {
    ForwardRealRowsBlock<kNarrowLanes>(plan, re, im, height, first_pair, ws);
}
void InverseRealRowsEntry(const FftPlanView& plan, float* re, float* im, Idx height,
                          Idx first_pair, bool half_input, float scale, float* ws) {
    InverseRealRowsBlock<kLanes>(plan, re, im, height, first_pair, half_input, scale, ws);
}
void InverseRealRowsNarrowEntry(const FftPlanView& plan, float* re, float* im, Idx height,
                                Idx first_pair, bool half_input, float scale, float* ws) {
    InverseRealRowsBlock<kNarrowLanes>(plan, re, im, height, first_pair, half_input, scale, ws);
}
void SingleTransformEntry(const FftPlanView& plan, float* re, float* im, float* work) {
    Transform<float>(plan, re, im, work);
}
