#include "plugins/Multiscale/edge_preserving_smoothing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "platform/parallel_for.h"
#include "plugins/Multiscale/thomas_lanes.h"

namespace corvex::multiscale_contrast {
namespace {

using detail::kLanes;

constexpr double kWeightPower = 1.2;

// |a - b|^1.2 of two guide samples: the difference in float, its square in double kept as
// float, then the power of its root in double.
float GuideWeight(float a, float b) {
    const float d = a - b;
    const auto m = static_cast<float>(static_cast<double>(d) * d);
    if (m == 0.0f) return 0.0f;
    return static_cast<float>(std::pow(std::sqrt(static_cast<double>(m)), kWeightPower));
}

std::int32_t Bands(std::int32_t size) { return (size + kLanes - 1) / kLanes; }

// Runs body(band, slot) for every band, the bands split evenly over `slots` pool tasks;
// false once `sink` asked to stop (checked before each band).
template <typename Body>
bool ForEachBand(std::int32_t bands, std::int32_t slots, JobSink& sink, const Body& body) {
    std::atomic<bool> stopped{false};
    ParallelFor(slots, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t slot = begin; slot < end; ++slot) {
            const std::int64_t first = bands * slot / slots;
            const std::int64_t last = bands * (slot + 1) / slots;
            for (std::int64_t band = first; band < last; ++band) {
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

float InitialLambda(float lambda, std::int32_t iterations) {
    const double t = iterations;
    return static_cast<float>(static_cast<double>(lambda) * 1.5 * std::pow(4.0, t - 1.0) /
                              (std::pow(4.0, t) - 1.0));
}

void EdgePreservingSmoother::Release() {
    guide_ = nullptr;
    width_ = height_ = 0;
    vertical_weights_ = {};
    horizontal_weights_ = {};
    rhs_ = {};
    scratch_ = {};
}

void EdgePreservingSmoother::SetGuide(const float* guide, std::int32_t width,
                                      std::int32_t height) {
    guide_ = guide;
    width_ = width;
    height_ = height;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    vertical_weights_.assign(static_cast<std::size_t>(Bands(width)) * h * kLanes, 0.0f);
    horizontal_weights_.assign(static_cast<std::size_t>(Bands(height)) * w * kLanes, 0.0f);
    if (width <= 0 || height <= 0) return;

    ParallelFor(Bands(width), 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t band = begin; band < end; ++band) {
            const std::size_t x0 = static_cast<std::size_t>(band) * kLanes;
            const std::size_t lanes = std::min<std::size_t>(kLanes, w - x0);
            float* out = vertical_weights_.data() + static_cast<std::size_t>(band) * h * kLanes;
            for (std::size_t y = 1; y < h; ++y) {
                const float* row = guide + y * w + x0;
                const float* above = row - w;
                for (std::size_t l = 0; l < lanes; ++l) {
                    out[y * kLanes + l] = GuideWeight(row[l], above[l]);
                }
            }
        }
    });
    ParallelFor(Bands(height), 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t band = begin; band < end; ++band) {
            const std::size_t y0 = static_cast<std::size_t>(band) * kLanes;
            const std::size_t lanes = std::min<std::size_t>(kLanes, h - y0);
            float* out = horizontal_weights_.data() + static_cast<std::size_t>(band) * w * kLanes;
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
    const std::size_t length =
        static_cast<std::size_t>(std::max(width_, height_)) * static_cast<std::size_t>(kLanes);
    rhs_.resize(slots);
    scratch_.resize(slots);
    for (std::size_t s = 0; s < slots; ++s) {
        if (rhs_[s].size() < length) rhs_[s].assign(length, 0.0f);
        if (scratch_[s].size() < length) scratch_[s].assign(length, 0.0f);
    }
}

bool EdgePreservingSmoother::VerticalPass(float* out, float k, JobSink& sink) {
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    return ForEachBand(Bands(width_), static_cast<std::int32_t>(rhs_.size()), sink,
                       [&](std::int32_t band, std::size_t slot) {
        const std::size_t x0 = static_cast<std::size_t>(band) * kLanes;
        const std::size_t lanes = std::min<std::size_t>(kLanes, w - x0);
        float* f = rhs_[slot].data();
        for (std::size_t y = 0; y < h; ++y) {
            const float* row = out + y * w + x0;
            float* lane = f + y * kLanes;
            for (std::size_t l = 0; l < lanes; ++l) {
                const float v = row[l] < 0.0f ? 0.0f : row[l];
                lane[l] = v > 1.0f ? 1.0f : v;
            }
            for (std::size_t l = lanes; l < kLanes; ++l) lane[l] = 0.0f;
        }
        detail::SolveCoupledLanes(vertical_weights_.data() + static_cast<std::size_t>(band) * h * kLanes,
                                  f, scratch_[slot].data(), k, height_);
        for (std::size_t y = 0; y < h; ++y) {
            std::copy_n(f + y * kLanes, lanes, out + y * w + x0);
        }
    });
}

bool EdgePreservingSmoother::HorizontalPass(float* out, float k, JobSink& sink) {
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    return ForEachBand(Bands(height_), static_cast<std::int32_t>(rhs_.size()), sink,
                       [&](std::int32_t band, std::size_t slot) {
        const std::size_t y0 = static_cast<std::size_t>(band) * kLanes;
        const std::size_t lanes = std::min<std::size_t>(kLanes, h - y0);
        float* f = rhs_[slot].data();
        if (lanes < kLanes) std::fill_n(f, w * kLanes, 0.0f);
        for (std::size_t l = 0; l < lanes; ++l) {
            const float* row = out + (y0 + l) * w;
            for (std::size_t x = 0; x < w; ++x) f[x * kLanes + l] = row[x];
        }
        detail::SolveCoupledLanes(horizontal_weights_.data() + static_cast<std::size_t>(band) * w * kLanes,
                                  f, scratch_[slot].data(), k, width_);
        for (std::size_t l = 0; l < lanes; ++l) {
            float* row = out + (y0 + l) * w;
            for (std::size_t x = 0; x < w; ++x) row[x] = f[x * kLanes + l];
        }
    });
}

bool EdgePreservingSmoother::Smooth(float sigma, float lambda, std::int32_t iterations,
                                    float factor, float* out, JobSink& sink) {
    const std::size_t samples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    std::copy_n(guide_, samples, out);
    if (samples == 0) return !sink.Terminated();
    PrepareScratch();
    const double sigma_power = std::pow(static_cast<double>(sigma), kWeightPower);
    float current = InitialLambda(lambda, iterations);
    for (std::int32_t i = 0; i < iterations; ++i) {
        const auto k = static_cast<float>(static_cast<double>(current) / sigma_power);
        if (!VerticalPass(out, k, sink) || !HorizontalPass(out, k, sink)) return false;
        if (sink.Terminated()) return false;
        sink.Post(kMsgSmoothingProgress, 8, -1);
        current = current / factor;
    }
    return true;
}

}  // namespace corvex::multiscale_contrast
