/*
 * Flags samples whose solved value fell below `amount` percent of their value before deconvolution
 * and gives them the 3 x 3 median of the unsolved plane. DeringMask writes that median, or 0, into
 * a separate plane. ApplyDering averages it into the solved sample in place. Both split the rows
 * into ranges through ParallelFor.
 */
#include "plugins/morrow/deringing.h"

#include "platform/parallel_for.h"

namespace corvex::morrow {
namespace {

// The mask value of one sample: the neighbourhood median when flagged, else 0.
float MaskValue(const WorkPlane& after, const WorkPlane& before, float amount, std::int32_t x,
                std::int32_t y) {
    const float d = after.At(x, y);
    const float o = before.At(x, y);
    // Example: d = 20 and o = 100 give ratio 20, so any amount above 20 flags the sample. A
    // non-positive o gives 101, which is flagged only when amount exceeds 101.
    const float ratio = o > 0.0f ? static_cast<float>(double{d} / o * 100.0) : 101.0f;
    return amount > ratio ? LocalMedian(before, x, y, 3) : 0.0f;
}

}  // namespace

float LocalMedian(const WorkPlane& plane, std::int32_t x, std::int32_t y, std::int32_t size) {
    constexpr std::int32_t kMaxSize = 3;
    // Sizes 2 and 3 both give half = 1, a 3 x 3 window, while size 1 gives the sample alone.
    if (size > kMaxSize) size = kMaxSize;
    const std::int32_t half = size / 2;
    float values[kMaxSize * kMaxSize];
    int n = 0;
    for (std::int32_t r = y - half; r <= y + half; ++r) {
        if (r <= 0 || r >= plane.Height() - 1) continue;
        for (std::int32_t c = x - half; c <= x + half; ++c) {
            if (c <= 0 || c >= plane.Width() - 1) continue;
            // Insertion sort as values arrive; equal values keep their order.
            const float v = plane.At(c, r);
            int i = n++;
            while (i > 0 && values[i - 1] > v) {
                values[i] = values[i - 1];
                --i;
            }
            values[i] = v;
        }
    }
    // On a plane at least 3 wide and high, corner (0, 0) counts only (1, 1), so n = 1 and that
    // value is returned. With n = 4, index 2 is returned.
    return n == 0 ? 0.0f : values[n / 2];
}

void DeringMask(WorkPlane& result, const WorkPlane& after, const WorkPlane& before, float amount) {
    ParallelFor(result.Height(), 32, [&](std::int64_t begin, std::int64_t end) {
        for (auto y = std::int32_t(begin); y < end; ++y) {
            for (std::int32_t x = 0; x < result.Width(); ++x) {
                result.At(x, y) = MaskValue(after, before, amount, x, y);
            }
        }
    });
}

void ApplyDering(WorkPlane& after, const WorkPlane& before, float amount) {
    // Each sample reads only its own value of `after`, so rows can change independently.
    ParallelFor(after.Height(), 32, [&](std::int64_t begin, std::int64_t end) {
        for (auto y = std::int32_t(begin); y < end; ++y) {
            float* row = after.Row(y);
            for (std::int32_t x = 0; x < after.Width(); ++x) {
                const float r = MaskValue(after, before, amount, x, y);
                if (r > 0.0f) row[x] = static_cast<float>((double{r} + row[x]) / 2.0);
            }
        }
    });
}

}  // namespace corvex::morrow
