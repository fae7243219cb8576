// Helpers of the wavelet sharpen tests: a sink that records reports and can ask to stop
// after a number of questions, and random planes and containers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "image/data_container.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"

namespace corvex::kavel::testing {

class RecordingSink final : public JobSink {
  public:
    // `stop_after`: Terminated() answers true from its (stop_after + 1)-th call on; -1 never.
    explicit RecordingSink(std::int64_t stop_after = -1) : stop_after_(stop_after) {}

    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t) override {
        std::lock_guard lock(mutex_);
        posts.emplace_back(message, wparam);
    }
    bool Terminated() const override {
        if (stop_after_ < 0) return false;
        return questions_.fetch_add(1) >= stop_after_;
    }

    std::vector<std::pair<std::uint32_t, std::intptr_t>> posts;

  private:
    std::int64_t stop_after_;
    mutable std::atomic<std::int64_t> questions_{0};
    std::mutex mutex_;
};

inline void Randomize(image::TDataContainer& plane, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (std::size_t i = 0; i < plane.SampleCount(); ++i) plane.ImageDataPtr()[i] = value(rng);
}

// Channels in [0, 1], with a few pixels at 0, at 1 and at 32768 / 32767 (the brightest
// 16-bit host value).
inline void Randomize(image::TDataContainerRGB& c, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    float* planes[3] = {c.RedPlane(), c.GreenPlane(), c.BluePlane()};
    for (float* plane : planes) {
        for (std::size_t i = 0; i < c.SampleCount(); ++i) {
            const std::uint32_t pick = rng() % 16;
            plane[i] = pick == 0   ? 0.0f
                       : pick == 1 ? 1.0f
                       : pick == 2 ? 32768.0f / 32767.0f
                                   : value(rng);
        }
    }
}

inline void Fill(image::TDataContainerRGB& c, image::TRGB96Pixel pixel) {
    for (std::int32_t y = 0; y < c.Height(); ++y) {
        for (std::int32_t x = 0; x < c.Width(); ++x) c.SetPixel(x, y, pixel);
    }
}

inline void CopyContainer(const image::TDataContainerRGB& from, image::TDataContainerRGB& to) {
    for (std::int32_t y = 0; y < from.Height(); ++y) {
        for (std::int32_t x = 0; x < from.Width(); ++x) to.SetPixel(x, y, from.GetPixel(x, y));
    }
}

}  // namespace corvex::kavel::testing
