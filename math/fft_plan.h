// Plans of the built-in transform: the radix stages and tables of one length, built once
// and shared (immutable) by every caller and thread that transforms that length.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "math/fft_plan_view.h"

namespace corvex::math::detail {

class FftPlan {
  public:
    // Builds the tables for length n >= 1. Throws std::bad_alloc when memory runs out and
    // std::length_error for a length with a large prime factor above about 2^28.
    explicit FftPlan(int n);
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    const FftPlanView& view() const { return view_; }
    // The radices of the stages in the order they run (empty on the chirp-z path).
    std::vector<int> Radices() const;
    bool UsesChirpZ() const { return view_.m > 0; }

  private:
    void BuildStages(int n, const std::vector<int>& radices);
    void BuildChirpZ(int n, int m);

    std::vector<FftStage> stages_;
    std::deque<std::vector<float>> tables_;  // stable addresses
    std::shared_ptr<const FftPlan> smooth_;
    FftPlanView view_;
};

// The shared plan of length n >= 1 (thread-safe; plans are cached for the life of the
// process). Throws as the constructor does.
std::shared_ptr<const FftPlan> GetFftPlan(int n);

}  // namespace corvex::math::detail
