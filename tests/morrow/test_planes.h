// Small planes, kernels and sinks shared by the deblur tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "image/job_sink.h"
#include "plugins/morrow/deblur_kernels.h"
#include "plugins/morrow/work_plane.h"

namespace corvex::morrow::testing {

inline std::vector<float> RandomPlane(std::int32_t w, std::int32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    std::vector<float> v(std::size_t(w) * h);
    for (float& x : v) x = dist(rng);
    return v;
}

// Dark background with bright blocks and a thin line: edges the solvers ring at.
inline std::vector<float> StructuredPlane(std::int32_t w, std::int32_t h) {
    std::vector<float> v(std::size_t(w) * h, 0.1f);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            if ((x / 6 + y / 5) % 3 == 0) v[std::size_t(y) * w + x] = 0.9f;
            if (x == w / 2) v[std::size_t(y) * w + x] = 0.6f;
        }
    }
    return v;
}

inline std::vector<float> ParametricKernel(std::int32_t w, std::int32_t h, float sigma) {
    std::vector<float> k(std::size_t(w) * h);
    CreateParametricPSF(k.data(), w, h, sigma, 1.0f, 0.0f, 2.0f);
    return k;
}

inline std::vector<float> MotionKernel(std::int32_t w, std::int32_t h, float length, float angle) {
    std::vector<float> k(std::size_t(w) * h);
    CreateMotionBlurPSF(k.data(), w, h, length, angle);
    return k;
}

inline WorkPlane ToPlane(const std::vector<float>& v, std::int32_t w, std::int32_t h) {
    WorkPlane p(w, h, false);
    for (std::size_t i = 0; i < v.size(); ++i) p.Re()[i] = v[i];
    return p;
}

inline std::vector<float> FromPlane(const WorkPlane& p) {
    return std::vector<float>(p.Re(), p.Re() + p.SampleCount());
}

// Records the messages; asks to stop once `stop_after` messages have arrived (or from the
// start with 0), or never with -1.
class RecordingSink final : public JobSink {
  public:
    explicit RecordingSink(int stop_after = -1) : stop_after_(stop_after) {}
    void Post(std::uint32_t message, std::intptr_t, std::intptr_t) override {
        messages.push_back(message);
    }
    bool Terminated() const override {
        return stop_after_ >= 0 && int(messages.size()) >= stop_after_;
    }
    int Count(std::uint32_t message) const {
        int n = 0;
        for (const auto m : messages) n += m == message;
        return n;
    }
    std::vector<std::uint32_t> messages;

  private:
    int stop_after_;
};

}  // namespace corvex::morrow::testing
