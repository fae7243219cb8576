#include "plugins/kavel/whole_image_sharpen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>

#include "image/yuv_matrix.h"
#include "platform/page_array.h"
#include "platform/parallel_for.h"
#include "plugins/kavel/blur_data_container.h"
#include "plugins/kavel/box_blur3.h"
#include "plugins/kavel/recombine_row.h"

namespace corvex::kavel {
namespace {

// Rows of the luminance made available to the first level per step.
constexpr std::int32_t kStepRows = 64;
// Rows a ring keeps: a step adds at most kStepRows + 2 * kLayerCount rows to a level while
// a few of the rows before are still read.
constexpr std::int32_t kRingRows = kStepRows + 32;
// Rows per task of the row means.
constexpr std::int32_t kRowBlock = 8;
// Columns per task of the column sums.
constexpr std::int32_t kStrip = 256;
// Pixels per piece of a recombined row (its chrominance is made on the stack).
constexpr std::int32_t kPiece = 256;

// The last kRingRows rows of a plane: row y at slot y mod kRingRows.
class RowRing {
  public:
    explicit RowRing(std::int32_t width)
        : width_(width), rows_(static_cast<std::size_t>(kRingRows) * width) {}
    float* Row(std::int32_t y) const {
        return rows_.data() + static_cast<std::size_t>(y % kRingRows) * width_;
    }

  private:
    std::size_t width_;
    platform::PageArray<float> rows_;
};

// One blur level as it streams down the image: the row means of the level before, the
// running column sums and the level's own rows.
struct StreamedLevel {
    explicit StreamedLevel(std::int32_t width)
        : means(width), rows(width), sums(static_cast<std::size_t>(width)) {}
    RowRing means;
    RowRing rows;
    platform::PageArray<float> sums;  // the column sums for output row `emitted`
    std::int32_t means_done = 0;      // rows of the level before turned into row means
    std::int32_t emitted = 0;         // rows of this level written
};

// Rebuilds rows [begin, end) of `source` from the luminance and the levels' rows.
void RecombineRows(image::TDataContainerRGB& source, const TBlurDataContainer& luminance,
                   const std::array<const RowRing*, kLayerCount>& levels,
                   const KavelSettings& settings, std::int32_t begin, std::int32_t end) {
    const std::int32_t width = source.Width();
    ParallelFor(end - begin, 4, [&](std::int64_t first, std::int64_t last) {
        for (auto y = static_cast<std::int32_t>(begin + first); y < begin + last; ++y) {
            float* red = source.RedScanLine(y);
            float* green = source.GreenScanLine(y);
            float* blue = source.BlueScanLine(y);
            for (std::int32_t x0 = 0; x0 < width; x0 += kPiece) {
                const std::int32_t count = std::min(kPiece, width - x0);
                float u[kPiece];
                float v[kPiece];
                for (std::int32_t i = 0; i < count; ++i) {
                    const image::TYUV96Pixel p =
                        image::RgbToYuv(red[x0 + i], green[x0 + i], blue[x0 + i]);
                    u[i] = p.u;
                    v[i] = p.v;
                }
                RecombineInput in{luminance.GetScanLine(y) + x0, {}, u, v, settings.Sharpening,
                                  settings.SuppressHalos};
                for (std::int32_t k = 0; k < kLayerCount; ++k) {
                    in.levels[std::size_t(k)] = levels[std::size_t(k)]->Row(y) + x0;
                }
                RecombineRow(in, count, red + x0, green + x0, blue + x0);
            }
        }
    });
}

}  // namespace

bool SharpenWholeImage(image::TDataContainerRGB& source, const KavelSettings& settings,
                       JobSink& sink) {
    if (sink.Terminated()) return false;
    if (!source.IsValid()) throw std::bad_alloc();
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    if (width > 0 && height > 0) {
        TBlurDataContainer luminance(width, height);
        if (!luminance.IsValid()) throw std::bad_alloc();
        ParallelFor(height, 32, [&](std::int64_t begin, std::int64_t end) {
            for (auto y = static_cast<std::int32_t>(begin); y < end; ++y) {
                const float* red = source.RedScanLine(y);
                const float* green = source.GreenScanLine(y);
                const float* blue = source.BlueScanLine(y);
                float* lum = luminance.GetScanLine(y);
                for (std::int32_t x = 0; x < width; ++x) {
                    lum[x] = image::RgbToYuv(red[x], green[x], blue[x]).y;
                }
            }
        });
        std::array<StreamedLevel, kLayerCount> levels{StreamedLevel(width), StreamedLevel(width),
                                                      StreamedLevel(width), StreamedLevel(width),
                                                      StreamedLevel(width)};
        std::array<const RowRing*, kLayerCount> level_rows{};
        for (std::int32_t k = 0; k < kLayerCount; ++k) level_rows[k] = &levels[k].rows;
        const std::int32_t strips = (width + kStrip - 1) / kStrip;
        std::int32_t recombined = 0;
        std::int32_t last_percent = 0;
        for (std::int32_t available = 0; available < height;) {
            available = std::min(height, available + kStepRows);
            // Rows [0, ready) of the level before exist.
            std::int32_t ready = available;
            for (std::int32_t k = 0; k < kLayerCount; ++k) {
                StreamedLevel& level = levels[std::size_t(k)];
                auto before = [&](std::int32_t y) {
                    return k == 0 ? luminance.GetScanLine(y)
                                  : levels[std::size_t(k - 1)].rows.Row(y);
                };
                const std::int32_t first_mean = level.means_done;
                const std::int32_t blocks = (ready - first_mean + kRowBlock - 1) / kRowBlock;
                ParallelFor(blocks, 1, [&](std::int64_t begin, std::int64_t end) {
                    for (std::int64_t block = begin; block < end; ++block) {
                        const auto y0 = static_cast<std::int32_t>(first_mean + block * kRowBlock);
                        const std::int32_t rows = std::min(kRowBlock, ready - y0);
                        const float* in[kRowBlock];
                        float* out[kRowBlock];
                        for (std::int32_t r = 0; r < rows; ++r) {
                            in[r] = before(y0 + r);
                            out[r] = level.means.Row(y0 + r);
                        }
                        RowMeans3(in, out, rows, width);
                    }
                });
                level.means_done = ready;
                // Output row y moves the sums on by means row min(y + 2, height - 1), so it
                // waits for that row unless the level before is complete.
                const std::int32_t target = ready == height ? height : std::max(0, ready - 2);
                const std::int32_t first_row = level.emitted;
                if (first_row == 0 && target > 0) {
                    StartColumnSums(level.means.Row(0), level.means.Row(std::min(1, height - 1)),
                                    level.sums.data(), width);
                }
                ParallelFor(strips, 1, [&](std::int64_t begin, std::int64_t end) {
                    for (std::int64_t strip = begin; strip < end; ++strip) {
                        const auto x0 = static_cast<std::int32_t>(strip * kStrip);
                        const std::int32_t count = std::min(kStrip, width - x0);
                        for (std::int32_t y = first_row; y < target; ++y) {
                            ColumnMeansStep(level.sums.data() + x0, level.rows.Row(y) + x0,
                                            level.means.Row(std::min(y + 2, height - 1)) + x0,
                                            level.means.Row(std::max(y - 1, 0)) + x0, count);
                        }
                    }
                });
                level.emitted = target;
                ready = target;
            }
            RecombineRows(source, luminance, level_rows, settings, recombined, ready);
            recombined = ready;
            if (recombined == height) break;
            const auto percent = static_cast<std::int32_t>(
                std::nearbyint(100.0 * static_cast<double>(recombined) / height));
            if (percent / 10 > last_percent / 10) {
                sink.Post(kMsgProgress, percent, 0);
                last_percent = percent;
            }
            if (sink.Terminated()) return false;
        }
    }
    sink.Post(kMsgProgress, 100, 0);
    sink.Post(kMsgProcessingDone, 0, 0);
    return true;
}

}  // namespace corvex::kavel
