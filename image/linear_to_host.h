// Linear light back to gamma-encoded host samples, exactly as the per-pixel formula but
// without calling pow() for almost every sample.
//
// The formula for a linear channel c (a float): c to the power 1/2.2 when c >= 0 (kept as a
// float), times the host scale s (as a float), clamped to [0, s] and rounded half to even.
// Its result never decreases as c grows, so for each host sample k there is a first float
// T[k] from which the result is at least k; the table holds these thresholds (found once by
// bisection with the formula itself) and a sample is the number of thresholds at or below
// c. Why that is exact: bisection leaves formula(T[k]) >= k and formula(T[k] - 1 ulp) < k.
// A float at least 4 ulps above T[k] is larger by a factor of at least 1 + 2^-22, so its
// true power is larger by about 1 + 2^-23.1, far more than pow()'s error of about 2^-52:
// the computed power, its float, the product and the rounding are then at least those of
// T[k]. The same holds 4 ulps below the next threshold. Floats within 4 ulps of a
// threshold, where that margin is not there, go through the formula itself.
#pragma once

#include <cstdint>
#include <vector>

#include "image/host_conversion.h"

namespace corvex::image::detail {

class LinearToHost {
  public:
    // The shared table of a layout's scale (255 or 32767), built on first use.
    static const LinearToHost& For(HostLayout layout);

    explicit LinearToHost(std::uint16_t max_sample);

    // The host sample of linear channel value c; identical to Formula(c).
    std::uint16_t operator()(float c) const;

    // The per-pixel formula itself.
    std::uint16_t Formula(float c) const;

    // Bit patterns of T[0] = 0, T[1] .. T[max], and T[max + 1] = 1.0f, ascending (followed
    // by padding).
    const std::vector<std::uint32_t>& Thresholds() const { return thresholds_; }
    std::uint16_t MaxSample() const { return max_; }

  private:
    std::uint16_t max_;
    float scale_;
    int bucket_shift_;
    std::vector<std::uint32_t> thresholds_;
    // For each bucket of bit patterns (pattern >> bucket_shift_), the number of thresholds
    // T[1..max] at or below the bucket's first pattern: where to start counting.
    std::vector<std::uint16_t> bucket_start_;
    // The most thresholds that lie inside one bucket.
    std::uint32_t steps_ = 0;
    std::uint32_t span_ = 1;
};

}  // namespace corvex::image::detail
