#include "image/linear_to_host.h"

#include <algorithm>
#include <bit>

#include "image/yuv_matrix.h"

namespace corvex::image::detail {
namespace {

constexpr std::uint32_t kOneBits = 0x3F800000u;  // 1.0f
// Ulps around a threshold inside which the formula decides (see the header).
constexpr std::uint32_t kGuard = 4;

}  // namespace

const LinearToHost& LinearToHost::For(HostLayout layout) {
    if (IsWide(layout)) {
        static const LinearToHost wide(32767);
        return wide;
    }
    static const LinearToHost narrow(255);
    return narrow;
}

std::uint16_t LinearToHost::Formula(float c) const {
    return ToHostSample(FromLinear(c) * scale_, scale_);
}

LinearToHost::LinearToHost(std::uint16_t max_sample)
    : max_(max_sample),
      scale_(static_cast<float>(max_sample)),
      // Buckets small enough that few thresholds share one (at most 1 of 255, or a few
      // dozen of 32767), in a bucket table that stays in cache (32 or 127 KB).
      bucket_shift_(max_sample > 255 ? 14 : 16) {
    auto formula_at = [this](std::uint32_t bits) { return Formula(std::bit_cast<float>(bits)); };
    thresholds_.assign(std::size_t{max_} + 2, 0);
    thresholds_[std::size_t{max_} + 1] = kOneBits;
    // Bisection on positive float bit patterns (ordered like the floats) between the
    // previous threshold and 1.0f, whose result is the largest sample.
    std::uint32_t previous = 0;
    for (std::uint32_t k = 1; k <= max_; ++k) {
        std::uint32_t lo = previous == 0 ? 0 : previous - 1;  // formula(lo) < k
        std::uint32_t hi = kOneBits;                          // formula(hi) >= k
        while (hi - lo > 1) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            (formula_at(mid) >= k ? hi : lo) = mid;
        }
        thresholds_[k] = previous = hi;
    }
    bucket_start_.resize((kOneBits >> bucket_shift_) + 1);
    std::uint32_t k = 0;
    for (std::size_t b = 0; b < bucket_start_.size(); ++b) {
        const std::uint32_t first = static_cast<std::uint32_t>(b) << bucket_shift_;
        const std::uint32_t start = k;
        while (k < max_ && thresholds_[k + 1] <= first) ++k;
        bucket_start_[b] = static_cast<std::uint16_t>(k);
        if (b > 0) steps_ = std::max(steps_, k - start);
    }
    // The last bucket runs up to 1.0f itself.
    steps_ = std::max(steps_, max_ - k);
    // The search inside a bucket halves a power-of-two span; the padding keeps it inside
    // the table.
    span_ = std::bit_ceil(steps_ + 1);
    thresholds_.resize(thresholds_.size() + span_, 0xFFFFFFFFu);
}

std::uint16_t LinearToHost::operator()(float c) const {
    // Zero, negative values and NaN give 0; 1 and above give the largest sample.
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return max_;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(c);
    // The last threshold at or below the value, by a branch-free binary search over the few
    // thresholds after the bucket's start (T[start] is at or below every value of the bucket).
    std::uint32_t k = bucket_start_[bits >> bucket_shift_];
    for (std::uint32_t half = span_ / 2; half > 0; half /= 2) {
        k = thresholds_[k + half] <= bits ? k + half : k;
    }
    if (bits - thresholds_[k] < kGuard || thresholds_[k + 1] - bits < kGuard) return Formula(c);
    return static_cast<std::uint16_t>(k);
}

}  // namespace corvex::image::detail
