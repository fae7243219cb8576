/*
 * Sharpens an RGB image in place, one 64-row band at a time, from a whole-image luminance plane
 * that is only read once it is filled. SharpenInBands fills that plane in parallel, then runs the
 * bands on parallel workers in ten progress steps. Each worker takes a BandScratch from a
 * ScratchPool, builds every level for its band plus the margin rows later levels read, and
 * recombines the band's rows. A shared flag stops all workers once the sink asks to stop.
 */
#include "plugins/kavel/banded_sharpen.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "image/yuv_matrix.h"
#include "platform/page_array.h"
#include "platform/parallel_for.h"
#include "plugins/kavel/blur_data_container.h"
#include "plugins/kavel/box_blur3.h"
#include "plugins/kavel/recombine_row.h"

namespace corvex::kavel {
namespace {

constexpr std::int32_t kBandRows = 64;
// Level k of a band reaches (kLayerCount - k) rows beyond it on either side.
constexpr std::int32_t kScratchRows = kBandRows + 2 * kLayerCount;

// Rows [first, end) of one level of a band, kept in scratch.
struct LevelRows {
    float* data = nullptr;
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int32_t width = 0;
    // Maps an image row to its slot in scratch; y must lie in [first, end).
    float* Row(std::int32_t y) const {
        return data + static_cast<std::size_t>(y - first) * static_cast<std::size_t>(width);
    }
};

// The scratch of one worker, allocated once and reused for all its bands. Every sample is
// written before it is read, so it comes straight from the page allocator, uncleared.
class BandScratch {
  public:
    // Sized for the largest band: level 0 of a 64-row band spans 64 + 2 * (kLayerCount - 1) rows,
    // and its means one more row on each side, which is kScratchRows.
    explicit BandScratch(std::int32_t width)
        : width_(width),
          means_(static_cast<std::size_t>(kScratchRows) * width),
          levels_(static_cast<std::size_t>(kLayerCount) * kScratchRows * width),
          u_(width),
          v_(width) {}

    // Sharpens rows [begin, end) of `source` with the luminance plane `luminance`.
    void Run(image::TDataContainerRGB& source, const TBlurDataContainer& luminance,
             const KavelSettings& settings, std::int32_t begin, std::int32_t end) {
        const std::int32_t height = source.Height();
        // Level 0 reads the luminance plane itself; first is 0, so Row(y) is plain row y.
        LevelRows previous{luminance.ImageDataPtr(), 0, height, width_};
        std::array<LevelRows, kLayerCount> levels;
        for (std::int32_t k = 0; k < kLayerCount; ++k) {
            // The last level covers just the band. Each earlier level covers one more row on each
            // side, because the next level's 3 x 3 mean reads one row above and one below. Image
            // edges clip the reach.
            const std::int32_t reach = kLayerCount - 1 - k;
            LevelRows level{Level(k), std::max(begin - reach, 0), std::min(end + reach, height),
                            width_};
            // Horizontal means of the rows of the level before that this level reads.
            const std::int32_t means_first = std::max(level.first - 1, 0);
            // Previous covers these rows, since its reach is one larger.
            const std::int32_t means_end = std::min(level.end + 1, height);
            auto means_row = [&](std::int32_t y) {
                return means_.data() + static_cast<std::size_t>(y - means_first) * width_;
            };
            for (std::int32_t y = means_first; y < means_end; ++y) {
                detail::HorizontalMeans(previous.Row(y), width_, 0, width_, means_row(y));
            }
            for (std::int32_t y = level.first; y < level.end; ++y) {
                // Beyond the top and bottom of the image the edge row is used again.
                detail::VerticalMeans(means_row(std::max(y - 1, 0)), means_row(y),
                                      means_row(std::min(y + 1, height - 1)), width_, level.Row(y));
            }
            levels[k] = level;
            previous = level;
        }
        for (std::int32_t y = begin; y < end; ++y) {
            float* red = source.RedScanLine(y);
            float* green = source.GreenScanLine(y);
            float* blue = source.BlueScanLine(y);
            for (std::int32_t x = 0; x < width_; ++x) {
                // U and V come from the original row before RecombineRow overwrites it, so they
                // are kept one row at a time in u_ and v_.
                const image::TYUV96Pixel p = image::RgbToYuv(red[x], green[x], blue[x]);
                u_[x] = p.u;
                v_[x] = p.v;
            }
            // Luminance comes from the shared plane, not from rebuilt RGB, so bands whose margins
            // overlap rows that another band has already rewritten still see the same input.
            RecombineInput in{
                luminance.GetScanLine(y), {}, u_.data(), v_.data(), settings.Sharpening,
                settings.SuppressHalos};
            for (std::int32_t k = 0; k < kLayerCount; ++k) in.levels[k] = levels[k].Row(y);
            RecombineRow(in, width_, red, green, blue);
        }
    }

  private:
    float* Level(std::int32_t k) {
        return levels_.data() + static_cast<std::size_t>(k) * kScratchRows * width_;
    }

    std::int32_t width_;
    platform::PageArray<float> means_;
    platform::PageArray<float> levels_;
    platform::PageArray<float> u_;
    platform::PageArray<float> v_;
};

// Scratches handed to the bands' workers: made on first demand, reused by later steps.
class ScratchPool {
  public:
    explicit ScratchPool(std::int32_t width) : width_(width) {}
    // A new scratch is allocated outside the lock only when none is free. The pool therefore grows
    // only to the largest number of workers that hold a scratch at once.
    std::unique_ptr<BandScratch> Take() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<BandScratch> scratch = std::move(free_.back());
                free_.pop_back();
                return scratch;
            }
        }
        return std::make_unique<BandScratch>(width_);
    }
    void Give(std::unique_ptr<BandScratch> scratch) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(scratch));
    }

  private:
    std::int32_t width_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<BandScratch>> free_;
};

}  // namespace

bool SharpenInBands(image::TDataContainerRGB& source, const KavelSettings& settings,
                    JobSink& sink) {
    // Checked before anything is allocated, so a stop requested before the start leaves source
    // untouched.
    if (sink.Terminated()) return false;
    if (!source.IsValid()) throw std::bad_alloc();
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    // An empty image does no work but still posts kMsgProcessingDone and returns true.
    if (width > 0 && height > 0) {
        TBlurDataContainer luminance(width, height);
        if (!luminance.IsValid()) throw std::bad_alloc();
        ParallelFor(height, 32, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t y = begin; y < end; ++y) {
                const auto row = static_cast<std::int32_t>(y);
                const float* red = source.RedScanLine(row);
                const float* green = source.GreenScanLine(row);
                const float* blue = source.BlueScanLine(row);
                float* lum = luminance.GetScanLine(row);
                for (std::int32_t x = 0; x < width; ++x) {
                    lum[x] = image::RgbToYuv(red[x], green[x], blue[x]).y;
                }
            }
        });
        // Rounded up: 100 rows make 2 bands, the second one 36 rows high.
        const std::int32_t bands = (height + kBandRows - 1) / kBandRows;
        std::atomic<bool> stopped{false};
        ScratchPool pool(width);
        std::int32_t done = 0;
        for (std::int32_t step = 1; step <= 10; ++step) {
            // Bands finished by the end of this step. The 64-bit product keeps bands * step from
            // overflowing. With 2 bands, steps 1 to 4 give 0, step 5 gives 1 and step 10 gives 2.
            const std::int32_t until = static_cast<std::int32_t>(std::int64_t{bands} * step / 10);
            // Band indices count from done; a grain of 1 lets each band go to a different worker.
            ParallelFor(until - done, 1, [&](std::int64_t first, std::int64_t last) {
                std::unique_ptr<BandScratch> scratch = pool.Take();
                for (std::int64_t band = done + first; band < done + last; ++band) {
                    // After one worker sees the stop request, the others leave at their next band.
                    if (stopped.load(std::memory_order_relaxed)) break;
                    if (sink.Terminated()) {
                        stopped = true;
                        break;
                    }
                    const auto begin = static_cast<std::int32_t>(band * kBandRows);
                    scratch->Run(source, luminance, settings, begin,
                                 std::min(begin + kBandRows, height));
                }
                pool.Give(std::move(scratch));
            });
            // Bands that finished before the stop have already rebuilt their rows in source.
            if (stopped.load()) return false;
            // Steps that add no band post no progress: with 2 bands only 50 and 100 are posted.
            if (until == done) continue;
            done = until;
            // Rounded to the nearest percent: 1 band of 3 posts 33.
            sink.Post(kMsgProgress,
                      static_cast<std::intptr_t>(
                          std::nearbyint(100.0 * static_cast<double>(done) / bands)),
                      0);
        }
    }
    sink.Post(kMsgProcessingDone, 0, 0);
    return true;
}

}  // namespace corvex::kavel
