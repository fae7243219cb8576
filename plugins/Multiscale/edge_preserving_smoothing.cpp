/*
 * Smooths the guide plane itself with edge-aware couplings taken from it, alternating vertical and
 * horizontal coupled solves. SetGuide must come first: it records the guide pointer and size,
 * sizes the padded work plane and precomputes the weights |difference|^1.2 between vertical and
 * between horizontal neighbours. Smooth then copies the guide into the work plane and sizes
 * per-slot scratch. For each iteration it runs both passes with a lambda that shrinks by `factor`,
 * and at the end writes the result to `out`; Release drops everything.
 */
#include "plugins/Multiscale/edge_preserving_smoothing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>

#include "platform/parallel_for.h"
#include "platform/portable_elementary.h"
#include "plugins/Multiscale/thomas_lanes.h"

namespace corvex::multiscale_contrast {
namespace {

using detail::kLanes;

constexpr double kWeightPower = 1.2;
constexpr double kHalfWeightPower = 0.6;
// Vectors of adjacent columns one vertical band solves together: wide enough for long
// contiguous reads per row, narrow enough that its scratch stays in cache.
constexpr std::int32_t kBandVectors = 8;

// |a - b|^1.2 of two guide samples: the difference in float, its square in double kept as
// float, then m^0.6 as exp(0.6 log m) in double (within a few double roundings of the power
// of the square root, far below what the float couplings can tell).
double GuideWeight(float a, float b) {
    // Example: a = 0.75 and b = 0.25 give d = 0.5, m = 0.25 and exp(0.6 log 0.25), about 0.435,
    // which is 0.5^1.2. Equal samples return 0 before any log of zero is taken.
    const float d = a - b;
    const auto m = static_cast<float>(static_cast<double>(d) * d);
    if (m == 0.0f) return 0.0;
    return PortableExp(kHalfWeightPower * PortableLog(m));
}

// A zeroed array of `count` doubles, reusing `array` when it has that size.
void ZeroedArray(platform::PageArray<double>& array, std::size_t count) {
    if (array.size() == count) {
        std::fill_n(array.data(), count, 0.0);
        return;
    }
    array = platform::PageArray<double>(count);
    if (count > 0 && array.data() == nullptr) throw std::bad_alloc();
}

std::int32_t Bands(std::int32_t size, std::int32_t per_band) {
    // Ceiling division: Bands(10, 8) is 2, Bands(16, 8) is 2 and Bands(0, 8) is 0.
    return (size + per_band - 1) / per_band;
}

std::unique_ptr<image::TDataContainer> Plane(std::unique_ptr<image::TDataContainer> plane,
                                             std::int32_t width, std::int32_t height) {
    if (plane && plane->Width() == width && plane->Height() == height) {
        plane->ZeroData();
        return plane;
    }
    // The old plane is freed before the new one is allocated, so the two never take memory at the
    // same time.
    plane.reset();
    plane = std::make_unique<image::TDataContainer>(width, height, false);
    if (!plane->IsValid()) throw std::bad_alloc();
    return plane;
}

// Runs body(band, slot) for every band, the bands split evenly over `slots` pool tasks;
// false once `sink` asked to stop (checked before each band).
template <typename Body>
bool ForEachBand(std::int32_t bands, std::int32_t slots, JobSink& sink, const Body& body) {
    std::atomic<bool> stopped{false};
    ParallelFor(slots, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t slot = begin; slot < end; ++slot) {
            // Slot s takes bands [bands*s/slots, bands*(s+1)/slots), computed in 64 bits: 10 bands
            // over 4 slots give 2, 3, 2 and 3. Each slot index is visited once, so a slot's
            // scratch serves one band at a time.
            const std::int64_t first = bands * slot / slots;
            const std::int64_t last = bands * (slot + 1) / slots;
            for (std::int64_t band = first; band < last; ++band) {
                // A stop seen by any task makes the other tasks give up before their next band;
                // bands already started run to the end.
                if (stopped.load(std::memory_order_relaxed)) return;
                if (sink.Terminated()) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                body(static_cast<std::int32_t>(band), static_cast<std::size_t>(slot));
            }
        }
    });
    return !stopped.load();
}

}  // namespace

// The formula is lambda * 1.5 * 4^(t-1) / (4^t - 1): one iteration starts at 0.5 lambda, two at
// 0.4 lambda. With Smooth's factor at 4, the lambdas of all iterations add up to lambda / 2; three
// iterations, for example, give about 0.381, 0.095 and 0.024 of lambda.
float InitialLambda(float lambda, std::int32_t iterations) {
    const double t = iterations;
    return static_cast<float>(static_cast<double>(lambda) * 1.5 * PortablePow(4.0, t - 1.0) /
                              (PortablePow(4.0, t) - 1.0));
}

// Until the next SetGuide, Smooth sees a zero size and returns at once.
void EdgePreservingSmoother::Release() {
    guide_ = nullptr;
    width_ = height_ = padded_ = 0;
    work_.reset();
    vertical_weights_ = platform::PageArray<double>();
    horizontal_weights_ = platform::PageArray<double>();
    scratch_ = decltype(scratch_)();
    block_ = decltype(block_)();
    next_ = decltype(next_)();
}

void EdgePreservingSmoother::SetGuide(const float* guide, std::int32_t width, std::int32_t height) {
    guide_ = guide;
    width_ = width;
    height_ = height;
    // Rows of the work plane are the width rounded up to a multiple of kLanes, so that vertical
    // bands read whole vectors. The size fields are set before the early return, so an empty guide
    // makes Smooth stop at its first check.
    padded_ = Bands(width, kLanes) * kLanes;
    if (width <= 0 || height <= 0) return;
    work_ = Plane(std::move(work_), padded_, height);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto padded = static_cast<std::size_t>(padded_);
    ZeroedArray(vertical_weights_, padded * h);
    ZeroedArray(horizontal_weights_,
                static_cast<std::size_t>(Bands(height, kLanes)) * w * kLanes);

    // The weight at row r, column x couples pixel (x, r) with the pixel above it. Row 0 and the
    // padding columns are never written and keep what ZeroedArray left.
    ParallelFor(height - 1, 32, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t r = begin + 1; r < end + 1; ++r) {
            const float* row = guide + static_cast<std::size_t>(r) * w;
            const float* above = row - w;
            double* out = vertical_weights_.data() + static_cast<std::size_t>(r) * padded;
            for (std::size_t x = 0; x < w; ++x) out[x] = GuideWeight(row[x], above[x]);
        }
    });
    // Weights are stored per band of kLanes rows, interleaved as [x * kLanes + lane]. Column 0 and
    // any lane past the last image row are never written.
    ParallelFor(Bands(height, kLanes), 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t band = begin; band < end; ++band) {
            const std::size_t y0 = static_cast<std::size_t>(band) * kLanes;
            const std::size_t lanes = std::min<std::size_t>(kLanes, h - y0);
            double* out = horizontal_weights_.data() + static_cast<std::size_t>(band) * w * kLanes;
            for (std::size_t l = 0; l < lanes; ++l) {
                const float* row = guide + (y0 + l) * w;
                for (std::size_t x = 1; x < w; ++x) {
                    out[x * kLanes + l] = GuideWeight(row[x], row[x - 1]);
                }
            }
        }
    });
}

void EdgePreservingSmoother::PrepareScratch() {
    const auto slots = static_cast<std::size_t>(ParallelThreadCount());
    const auto band = static_cast<std::size_t>(kBandVectors * kLanes);
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    // One scratch serves both passes: a vertical band needs height times kBandVectors * kLanes
    // floats, a horizontal band width times kLanes.
    const std::size_t scratch = std::max(h * band, w * kLanes);
    scratch_.resize(slots);
    block_.resize(slots);
    next_.resize(slots);
    for (std::size_t s = 0; s < slots; ++s) {
        // Fresh blocks from the page allocator: first touched by the band that uses them.
        if (scratch_[s].size() < scratch) scratch_[s] = platform::PageArray<float>(scratch);
        if (block_[s].size() < w * kLanes) block_[s] = platform::PageArray<float>(w * kLanes);
        if (next_[s].size() < band) next_[s] = platform::PageArray<float>(band);
    }
}

bool EdgePreservingSmoother::VerticalPass(double k, JobSink& sink) {
    // Each band covers up to kBandVectors vectors of adjacent columns over all rows at stride
    // padded_, so bands use disjoint column ranges of work_ and of the vertical weights.
    const std::int32_t vectors = padded_ / kLanes;
    return ForEachBand(Bands(vectors, kBandVectors), static_cast<std::int32_t>(scratch_.size()),
                       sink, [&](std::int32_t band, std::size_t slot) {
                           const std::int32_t first = band * kBandVectors;
                           const std::int32_t count = std::min(kBandVectors, vectors - first);
                           const std::size_t x0 = static_cast<std::size_t>(first) * kLanes;
                           detail::SolveCoupledLanes({vertical_weights_.data() + x0,
                                                      work_->ImageDataPtr() + x0, padded_,
                                                      scratch_[slot].data(), count * kLanes,
                                                      next_[slot].data(), count, height_, k, true});
                       });
}

bool EdgePreservingSmoother::HorizontalPass(double k, JobSink& sink) {
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    const auto stride = static_cast<std::size_t>(padded_);
    return ForEachBand(Bands(height_, kLanes), static_cast<std::int32_t>(scratch_.size()), sink,
                       [&](std::int32_t band, std::size_t slot) {
                           const std::size_t y0 = static_cast<std::size_t>(band) * kLanes;
                           const std::size_t lanes = std::min<std::size_t>(kLanes, h - y0);
                           float* f = block_[slot].data();
                           // The slot's next band reuses this block. A last band with fewer than
                           // kLanes rows therefore clears it first, so its idle lanes hold zeros
                           // instead of another band's rows.
                           if (lanes < kLanes) std::fill_n(f, w * kLanes, 0.0f);
                           float* rows = work_->ImageDataPtr() + y0 * stride;
                           // The transpose makes lane l of column x hold row y0 + l. After the
                           // solve only the real lanes are copied back, and the padding columns of
                           // work_ are left as they were.
                           for (std::size_t l = 0; l < lanes; ++l) {
                               const float* row = rows + l * stride;
                               for (std::size_t x = 0; x < w; ++x) f[x * kLanes + l] = row[x];
                           }
                           detail::SolveCoupledLanes({horizontal_weights_.data() +
                                                          static_cast<std::size_t>(band) * w * kLanes,
                                                      f,
                                                      kLanes, scratch_[slot].data(), kLanes,
                                                      next_[slot].data(), 1, width_, k, false});
                           for (std::size_t l = 0; l < lanes; ++l) {
                               float* row = rows + l * stride;
                               for (std::size_t x = 0; x < w; ++x) row[x] = f[x * kLanes + l];
                           }
                       });
}

bool EdgePreservingSmoother::Smooth(float sigma, float lambda, std::int32_t iterations,
                                    float factor, float* out, JobSink& sink) {
    if (width_ <= 0 || height_ <= 0) return !sink.Terminated();
    const auto w = static_cast<std::size_t>(width_);
    const auto stride = static_cast<std::size_t>(padded_);
    // The guide is read again here, so it must stay valid until Smooth runs, not only during
    // SetGuide.
    for (std::int32_t y = 0; y < height_; ++y) {
        std::copy_n(guide_ + static_cast<std::size_t>(y) * w, w, work_->GetScanLine(y));
    }
    PrepareScratch();
    const double sigma_power = PortablePow(static_cast<double>(sigma), kWeightPower);
    float current = InitialLambda(lambda, iterations);
    for (std::int32_t i = 0; i < iterations; ++i) {
        // k is the iteration's lambda over sigma^1.2. The vertical pass runs first, and a stopped
        // vertical pass skips the horizontal one.
        const double k = static_cast<double>(current) / sigma_power;
        if (!VerticalPass(k, sink) || !HorizontalPass(k, sink)) return false;
        if (sink.Terminated()) return false;
        sink.Post(kMsgSmoothingProgress, 8, -1);
        current = current / factor;
    }
    // The result goes from the padded rows of work_ to rows width apart in out.
    const float* work = work_->ImageDataPtr();
    for (std::int32_t y = 0; y < height_; ++y) {
        std::copy_n(work + static_cast<std::size_t>(y) * stride, w,
                    out + static_cast<std::size_t>(y) * w);
    }
    return true;
}

}  // namespace corvex::multiscale_contrast
