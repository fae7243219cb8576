// Built with floating-point contraction (fused multiply-add where the processor has it).
#include "plugins/Denoise/patch_sums.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/parallel_for.h"
#include "plugins/Denoise/dct.h"

#define CORVEX_ALWAYS_INLINE inline __attribute__((always_inline))

namespace corvex::denoise::detail {
namespace {

constexpr int kPatch = 8;
constexpr int kOverlap = kPatch - 1;    // rows or columns shared by neighbouring patches
constexpr int kStrip = 256;             // patch columns processed together (fits in L2)
constexpr int kBandRows = 32;           // patch rows per band (a unit of work on the pool)
constexpr int kBandsPerBlock = 8;       // bands between two progress reports
constexpr int kMaxLanes = 16;
constexpr int kSlot = kPatch * kStrip;  // one ring slot: 8 frequencies by kStrip columns
constexpr int kHStride = kStrip + 3 * kMaxLanes;  // an inverse-row array, zero margins

// Working memory of one thread, reused by every band it runs.
struct Scratch {
    std::vector<float> channel = std::vector<float>(kStrip + 3 * kMaxLanes);
    // Row transforms of the last 8 image rows: slot (row & 7), then frequency, then column.
    std::vector<float> rows = std::vector<float>(kPatch * kSlot);
    // Column-inverted patch sums of the 8 image rows the current patch row touches.
    std::vector<float> sums = std::vector<float>(kPatch * kSlot);
    // Inverse row step per output offset n, at [kPatch, kPatch + columns), zero around.
    std::vector<float> inverse = std::vector<float>(kPatch * kHStride);
    std::vector<float> out = std::vector<float>(kStrip + 3 * kMaxLanes);
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

struct BandJob {
    const RegionView* region;
    const float* thresholds;
    const ChannelSums* sums;
    std::int32_t first_row;  // patch rows [first_row, end_row)
    std::int32_t end_row;
    // The band's last 7 image rows, which the next band also covers: 3 channels by 7 rows
    // by region width. Null for the region's last band, which owns its last rows.
    float* tail;
};

template <class V>
CORVEX_ALWAYS_INLINE V Load(const float* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
CORVEX_ALWAYS_INLINE void Store(float* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Forward 8-point step on 8 vectors: out[k] = sum over n of in[n] * M[k][n].
template <class V>
CORVEX_ALWAYS_INLINE void Forward8(const DctMatrix& m, const V* in, V* out) {
    V s[4], d[4];
    for (int n = 0; n < 4; ++n) {
        s[n] = in[n] + in[7 - n];
        d[n] = in[n] - in[7 - n];
    }
    for (int k = 0; k < kPatch; ++k) {
        const V* half = (k & 1) ? d : s;
        V acc = half[0] * m[k][0];
        for (int n = 1; n < 4; ++n) acc += half[n] * m[k][n];
        out[k] = acc;
    }
}

// Inverse 8-point step on 8 vectors: out[n] = sum over k of in[k] * M[k][n].
template <class V>
CORVEX_ALWAYS_INLINE void Inverse8(const DctMatrix& m, const V* in, V* out) {
    for (int n = 0; n < 4; ++n) {
        V even = in[0] * m[0][n];
        V odd = in[1] * m[1][n];
        for (int k = 2; k < kPatch; k += 2) {
            even += in[k] * m[k][n];
            odd += in[k + 1] * m[k + 1][n];
        }
        out[n] = even + odd;
        out[7 - n] = even - odd;
    }
}

// Row transforms of one image row for patch columns [0, count): slot[k * kStrip + i] is
// frequency k of the patch row starting at channel[i]. Columns from `valid` on are zero.
template <class V>
CORVEX_ALWAYS_INLINE void ForwardRows(const DctMatrix& m, const float* channel, float* slot,
                                      int count, int valid) {
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int i = 0; i < count; i += kLanes) {
        V in[kPatch], out[kPatch];
        for (int n = 0; n < kPatch; ++n) in[n] = Load<V>(channel + i + n);
        Forward8(m, in, out);
        for (int k = 0; k < kPatch; ++k) Store(slot + k * kStrip + i, out[k]);
    }
    for (int k = 0; k < kPatch; ++k) {
        std::fill(slot + k * kStrip + valid, slot + k * kStrip + count, 0.0f);
    }
}

// The patch row's column steps: forward over the 8 row transforms, threshold, inverse,
// added into the 8 rows of sums (the last row, first touched now, is stored).
template <class V>
CORVEX_ALWAYS_INLINE void ColumnPass(const DctMatrix& m, float* const* rows, float* const* sums,
                                     int count, float threshold) {
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int k = 0; k < kPatch; ++k) {
        const int offset = k * kStrip;
        for (int i = offset; i < offset + count; i += kLanes) {
            V in[kPatch], coeff[kPatch], out[kPatch];
            for (int j = 0; j < kPatch; ++j) in[j] = Load<V>(rows[j] + i);
            Forward8(m, in, coeff);
            for (int l = 0; l < kPatch; ++l) {
                // Kept when |c| >= t: a coefficient equal to the threshold stays.
                const auto keep = (coeff[l] >= threshold) | (coeff[l] <= -threshold);
                coeff[l] = (V)(keep & (decltype(keep))coeff[l]);
            }
            Inverse8(m, coeff, out);
            for (int j = 0; j < kPatch - 1; ++j) Store(sums[j] + i, Load<V>(sums[j] + i) + out[j]);
            Store(sums[kPatch - 1] + i, out[kPatch - 1]);
        }
    }
}

// The inverse row step of one finished image row of sums, added into `dest` (the region
// row from the strip's first column; `dest_count` samples). `inverse` has zero margins.
template <class V>
CORVEX_ALWAYS_INLINE void InverseRows(const DctMatrix& m, const float* slot, float* inverse,
                                      float* out, int count, float* dest, int dest_count) {
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int i = 0; i < count; i += kLanes) {
        V in[kPatch], pieces[kPatch];
        for (int k = 0; k < kPatch; ++k) in[k] = Load<V>(slot + k * kStrip + i);
        Inverse8(m, in, pieces);
        for (int n = 0; n < kPatch; ++n) Store(inverse + n * kHStride + kPatch + i, pieces[n]);
    }
    // Output column q gathers piece n of the patch column q - n.
    for (int q = 0; q < count + kPatch; q += kLanes) {
        V acc = Load<V>(inverse + kPatch + q);
        for (int n = 1; n < kPatch; ++n) acc += Load<V>(inverse + n * kHStride + kPatch + q - n);
        Store(out + q, acc);
    }
    for (int q = 0; q < dest_count; ++q) dest[q] += out[q];
}

template <class V>
CORVEX_ALWAYS_INLINE void LoadRow(const DctMatrix& m, const RegionView& region, int channel,
                                  int row, int x0, int columns, int count, int valid,
                                  Scratch& s) {
    const std::ptrdiff_t at = row * region.stride + x0;
    ChannelRow(channel, region.red + at, region.green + at, region.blue + at, columns,
               s.channel.data());
    std::fill(s.channel.begin() + columns, s.channel.end(), 0.0f);
    ForwardRows<V>(m, s.channel.data(), s.rows.data() + (row & 7) * kSlot, count, valid);
}

template <class V>
CORVEX_ALWAYS_INLINE void ProcessBand(const BandJob& job) {
    constexpr int kLanes = sizeof(V) / sizeof(float);
    const DctMatrix& m = DCTMatrix();
    const RegionView& region = *job.region;
    const int width = region.width;
    const int positions = width - kOverlap;  // patch columns of the region
    const int a = job.first_row;
    const int b = job.end_row;
    Scratch& s = ThreadScratch();
    if (job.tail != nullptr) {
        std::fill(job.tail, job.tail + std::size_t{3} * kOverlap * width, 0.0f);
    }

    for (int x0 = 0; x0 < positions; x0 += kStrip) {
        const int valid = std::min(kStrip, positions - x0);
        const int count = (valid + kLanes - 1) / kLanes * kLanes;
        const int columns = std::min(count + kOverlap, width - x0);
        const int dest_count = std::min(valid + kOverlap, width - x0);
        for (int n = 0; n < kPatch; ++n) {
            std::fill(s.inverse.begin() + n * kHStride + kPatch + count,
                      s.inverse.begin() + (n + 1) * kHStride, 0.0f);
        }
        for (int c = 0; c < 3; ++c) {
            const float threshold = job.thresholds[c];
            float* plane = job.sums->plane[c];
            std::fill(s.sums.begin(), s.sums.end(), 0.0f);
            for (int r = a; r < a + kOverlap; ++r) {
                LoadRow<V>(m, region, c, r, x0, columns, count, valid, s);
            }
            float* rows[kPatch];
            float* sums[kPatch];
            for (int y = a; y < b; ++y) {
                LoadRow<V>(m, region, c, y + kOverlap, x0, columns, count, valid, s);
                for (int j = 0; j < kPatch; ++j) {
                    rows[j] = s.rows.data() + ((y + j) & 7) * kSlot;
                    sums[j] = s.sums.data() + ((y + j) & 7) * kSlot;
                }
                ColumnPass<V>(m, rows, sums, count, threshold);
                InverseRows<V>(m, sums[0], s.inverse.data(), s.out.data(), count,
                               plane + static_cast<std::ptrdiff_t>(y) * width + x0, dest_count);
            }
            for (int r = b; r < b + kOverlap; ++r) {
                float* dest = job.tail != nullptr
                                  ? job.tail + (static_cast<std::ptrdiff_t>(c) * kOverlap + (r - b)) * width
                                  : plane + static_cast<std::ptrdiff_t>(r) * width;
                InverseRows<V>(m, s.sums.data() + (r & 7) * kSlot, s.inverse.data(),
                               s.out.data(), count, dest + x0, dest_count);
            }
        }
    }
}

typedef float VecBaseline __attribute__((vector_size(16)));
typedef float VecAvx2 __attribute__((vector_size(32)));
typedef float VecAvx512 __attribute__((vector_size(64)));

void ProcessBandBaseline(const BandJob& job) { ProcessBand<VecBaseline>(job); }

__attribute__((target("avx2,fma"))) void ProcessBandAvx2(const BandJob& job) {
    ProcessBand<VecAvx2>(job);
}

__attribute__((target("avx512f"))) void ProcessBandAvx512(const BandJob& job) {
    ProcessBand<VecAvx512>(job);
}

std::atomic<KernelIsa> active_isa{BestKernelIsa()};

void ProcessBandWith(KernelIsa isa, const BandJob& job) {
    switch (isa) {
        case KernelIsa::kAvx512:
            ProcessBandAvx512(job);
            break;
        case KernelIsa::kAvx2:
            ProcessBandAvx2(job);
            break;
        case KernelIsa::kBaseline:
            ProcessBandBaseline(job);
            break;
    }
}

}  // namespace

KernelIsa BestKernelIsa() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return KernelIsa::kAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return KernelIsa::kAvx2;
    return KernelIsa::kBaseline;
}

KernelIsa ActiveKernelIsa() { return active_isa.load(); }

void SetKernelIsa(KernelIsa isa) {
    active_isa.store(std::min(isa, BestKernelIsa()));
}

bool AccumulatePatches(const RegionView& region, const float thresholds[3],
                       const ChannelSums& sums, const RowsDone& rows_done) {
    if (region.width < kPatch || region.height < kPatch) return true;
    const int width = region.width;
    const int patch_rows = region.height - kOverlap;
    const int bands = (patch_rows + kBandRows - 1) / kBandRows;
    const KernelIsa isa = ActiveKernelIsa();
    const std::size_t tail_size = std::size_t{3} * kOverlap * static_cast<std::size_t>(width);
    std::vector<float> tails(tail_size * std::min(bands, kBandsPerBlock));

    for (int first_band = 0; first_band < bands; first_band += kBandsPerBlock) {
        const int band_count = std::min(kBandsPerBlock, bands - first_band);
        auto band_job = [&](int i) {
            const int band = first_band + i;
            BandJob job{&region, thresholds, &sums, band * kBandRows,
                        std::min((band + 1) * kBandRows, patch_rows), nullptr};
            if (job.end_row < patch_rows) job.tail = tails.data() + tail_size * i;
            return job;
        };
        ParallelFor(band_count, 1, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) {
                ProcessBandWith(isa, band_job(static_cast<int>(i)));
            }
        });
        // Where two bands meet, the earlier band's share is added after the later one's
        // (or before it, at a block boundary): a fixed order whatever the thread count.
        for (int i = 0; i < band_count; ++i) {
            const BandJob job = band_job(i);
            if (job.tail == nullptr) continue;
            for (int c = 0; c < 3; ++c) {
                for (int r = 0; r < kOverlap; ++r) {
                    const float* src = job.tail + (static_cast<std::ptrdiff_t>(c) * kOverlap + r) * width;
                    float* dst = sums.plane[c] + static_cast<std::ptrdiff_t>(job.end_row + r) * width;
                    for (int x = 0; x < width; ++x) dst[x] += src[x];
                }
            }
        }
        const int begin_row = first_band * kBandRows;
        const int end_row = std::min((first_band + band_count) * kBandRows, patch_rows);
        if (!rows_done(begin_row, end_row)) return false;
    }
    return true;
}

}  // namespace corvex::denoise::detail
