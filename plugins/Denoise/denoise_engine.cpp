/*
 * Runs the two denoise jobs. Each allocates three float sum planes and lets
 * detail::AccumulatePatches fill them from a region view of the source, reporting every patch row
 * to the sink. It then divides each pixel's sums by the number of patches covering it and converts
 * back to RGB. The whole-image job writes back into the source rows in parallel, while the preview
 * job paints a bitmap from a section cut to the container. The SumPlanes object lives in an inner
 * scope, so its pages are freed before the final done message is posted.
 */
#include "plugins/Denoise/denoise_engine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "image/yuv_matrix.h"
#include "platform/memory.h"
#include "platform/parallel_for.h"
#include "plugins/Denoise/patch_sums.h"

namespace corvex::denoise {
namespace {

using detail::ChannelSums;
using detail::RegionView;

// The three sum planes of a job, zero-filled pages, released when the job ends.
class SumPlanes {
  public:
    // Each plane holds width * height floats. If any allocation fails, the planes already obtained
    // are released before std::bad_alloc leaves the constructor, because the destructor does not
    // run for a throwing constructor.
    SumPlanes(std::int32_t width, std::int32_t height)
        : bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                 sizeof(float)) {
        for (float*& plane : sums_.plane) {
            plane = static_cast<float*>(platform::AllocatePages(bytes_));
            if (plane == nullptr) {
                Release();
                throw std::bad_alloc();
            }
        }
    }
    ~SumPlanes() { Release(); }
    // Copying is deleted because two copies would free the same pages.
    SumPlanes(const SumPlanes&) = delete;
    SumPlanes& operator=(const SumPlanes&) = delete;

    const ChannelSums& Sums() const { return sums_; }

  private:
    void Release() {
        for (float*& plane : sums_.plane) {
            platform::FreePages(plane, bytes_);
            plane = nullptr;
        }
    }

    std::size_t bytes_;
    ChannelSums sums_;
};

// How many patch origins along one axis of `size` samples cover position p.
std::vector<std::int32_t> CoverCounts(std::int32_t size) {
    // Example with size 10: the origins are 0, 1 and 2, so p = 0 gives min(0,2) - max(0,-7) + 1 =
    // 1, p = 5 gives 3 and p = 9 gives min(9,2) - max(0,2) + 1 = 1. A negative size gives an empty
    // vector.
    std::vector<std::int32_t> counts(static_cast<std::size_t>(std::max(size, 0)), 0);
    // Sizes below the patch size leave every count at zero, which the preview treats as uncovered.
    if (size < kPatchSize) return counts;
    for (std::int32_t p = 0; p < size; ++p) {
        counts[p] = std::min(p, size - kPatchSize) - std::max(0, p - (kPatchSize - 1)) + 1;
    }
    return counts;
}

// One pixel from its sums over n patches: averages, inverse colour matrix, clamped to 0..1.
image::TRGB96Pixel Reconstruct(float sum_y, float sum_u, float sum_v, std::int32_t n) {
    // The division is done in double and then rounded to float. n must be positive; the
    // whole-image job only gets here when both sizes are at least 8, so every count is at least 1.
    const image::TYUV96Pixel yuv{static_cast<float>(double{sum_y} / n),
                                 static_cast<float>(double{sum_u} / n),
                                 static_cast<float>(double{sum_v} / n)};
    auto clamp = [](double channel) {
        return std::max(std::min(static_cast<float>(channel), 1.0f), 0.0f);
    };
    return {clamp(image::YuvRed(yuv)), clamp(image::YuvGreen(yuv)), clamp(image::YuvBlue(yuv))};
}

// The plane pointers start at the section's top-left sample, and the stride stays the full image
// width, so section rows are read in place.
RegionView Region(const image::TDataContainerRGB& source, const PreviewArea& area) {
    const std::ptrdiff_t origin =
        static_cast<std::ptrdiff_t>(area.Top) * source.Width() + area.Left;
    return {source.RedPlane() + origin,  source.GreenPlane() + origin,
            source.BluePlane() + origin, source.Width(),
            area.Right - area.Left,      area.Bottom - area.Top};
}

}  // namespace

DenoiseSettings SettingsFromEditValues(double luminance, double chrominance) {
    // For example, an edit value of 25.5 becomes 0.1.
    return {static_cast<float>(luminance / 255.0), static_cast<float>(chrominance / 255.0)};
}

std::uint8_t PreviewByte(float channel) {
    channel = std::max(std::min(channel, 1.0f), 0.0f);
    // The product of a float and 255 is exact in double, so a value just above a half
    // rounds up; a float product could round it onto the half and then down to even.
    return static_cast<std::uint8_t>(std::nearbyint(static_cast<double>(channel) * 255.0));
}

// For example, y = 50 of 200 rows gives 25.
int WholeImageProgress(std::int32_t y, std::int32_t height) {
    return static_cast<int>(std::nearbyint(static_cast<double>(y) / height * 100.0));
}

// With height 100 the divisor is 91, so y = 91 reports 100. Larger y values are capped at 100 by
// the min.
int PreviewProgress(std::int32_t y, std::int32_t height) {
    // A section of 8 or 9 rows would divide by zero or a negative number.
    const std::int32_t divisor = std::max((height - 1) - kPatchSize, 1);
    const double percent = std::nearbyint(static_cast<double>(y) / divisor * 100.0);
    return static_cast<int>(std::min(percent, 100.0));
}

bool DenoiseWholeImage(image::TDataContainerRGB& source, const DenoiseSettings& settings,
                       JobSink& sink) {
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    if (!source.IsValid()) throw std::bad_alloc();  // its planes could not be allocated
    if (width < kPatchSize || height < kPatchSize) {
        // No patch fits: every pixel keeps its value.
        sink.Post(kMsgImageDone, 0, 0);
        return true;
    }
    {
        SumPlanes planes(width, height);
        const ChannelSums& sums = planes.Sums();
        // The Y plane uses the luminance threshold, and both colour-difference planes use the
        // chrominance one.
        const float thresholds[3] = {settings.Sigma, settings.ChromaSigma, settings.ChromaSigma};
        const bool finished = detail::AccumulatePatches(
            Region(source, {0, 0, width, height}), thresholds, sums,
            [&](std::int32_t begin, std::int32_t end) {
                for (std::int32_t y = begin; y < end; ++y) {
                    sink.Post(kMsgProgress, WholeImageProgress(y, height), 0);
                    if (sink.Terminated()) return false;
                }
                return true;
            });
        // Reconstruction has not started yet, so the source is still unchanged when the job stops
        // here.
        if (!finished) {
            sink.Post(kMsgProgress, 0, 0);
            sink.Post(kMsgImageDone, 0, 0);
            return false;
        }

        const std::vector<std::int32_t> cover_x = CoverCounts(width);
        const std::vector<std::int32_t> cover_y = CoverCounts(height);
        // Rows are independent: each task reads only its own rows of the sums and writes only its
        // own scanlines.
        ParallelForRows(height, kRowTaskPixels, width, [&](std::int64_t begin, std::int64_t end) {
            for (auto row = static_cast<std::int32_t>(begin); row < end; ++row) {
                const std::size_t at = static_cast<std::size_t>(row) * width;
                float* red = source.RedScanLine(row);
                float* green = source.GreenScanLine(row);
                float* blue = source.BlueScanLine(row);
                for (std::int32_t x = 0; x < width; ++x) {
                    const image::TRGB96Pixel p =
                        Reconstruct(sums.plane[0][at + x], sums.plane[1][at + x],
                                    sums.plane[2][at + x], cover_y[row] * cover_x[x]);
                    red[x] = p.Red;
                    green[x] = p.Green;
                    blue[x] = p.Blue;
                }
            }
        });
    }
    sink.Post(kMsgImageDone, 0, 0);
    return true;
}

image::Bitmap24 DenoisePreview(const image::TDataContainerRGB& source, PreviewArea area,
                               const DenoiseSettings& settings, JobSink& sink) {
    // The section is cut to the image, so a stale or oversized section reads nothing outside.
    area.Left = std::clamp(area.Left, 0, source.Width());
    area.Top = std::clamp(area.Top, 0, source.Height());
    area.Right = std::clamp(area.Right, area.Left, source.Width());
    area.Bottom = std::clamp(area.Bottom, area.Top, source.Height());
    if (!source.IsValid()) area = {};
    const RegionView region = Region(source, area);

    image::Bitmap24 bitmap;
    {
        // Each plane is kept at least 1 by 1, so an empty section still allocates pages.
        SumPlanes planes(std::max(region.width, 1), std::max(region.height, 1));
        const ChannelSums& sums = planes.Sums();
        const float thresholds[3] = {settings.Sigma, settings.ChromaSigma, settings.ChromaSigma};
        const bool finished = detail::AccumulatePatches(
            region, thresholds, sums, [&](std::int32_t begin, std::int32_t end) {
                for (std::int32_t y = begin; y < end; ++y) {
                    sink.Post(kMsgProgress, PreviewProgress(y, region.height), 0);
                    if (sink.Terminated()) return false;
                }
                return true;
            });
        if (finished) {
            // The bitmap is only created when the accumulation finished, so a stopped job returns
            // a default bitmap.
            bitmap = image::Bitmap24(kPreviewSize, kPreviewSize);
            const std::vector<std::int32_t> cover_x = CoverCounts(region.width);
            const std::vector<std::int32_t> cover_y = CoverCounts(region.height);
            // Only the part of the section that fits in the preview size is drawn.
            const std::int32_t rows = std::min(region.height, kPreviewSize);
            const std::int32_t columns = std::min(region.width, kPreviewSize);
            for (std::int32_t r = 0; r < rows; ++r) {
                // `in` indexes the source through the image stride, while `at` indexes the sum
                // planes by the section width.
                const std::ptrdiff_t in = r * region.stride;
                const std::size_t at = static_cast<std::size_t>(r) * region.width;
                for (std::int32_t k = 0; k < columns; ++k) {
                    // A count of zero marks a pixel that no patch covers; that pixel keeps its
                    // source colour.
                    const std::int32_t n = cover_y[r] * cover_x[k];
                    const image::TRGB96Pixel p =
                        n > 0 ? Reconstruct(sums.plane[0][at + k], sums.plane[1][at + k],
                                            sums.plane[2][at + k], n)
                              : image::TRGB96Pixel{region.red[in + k], region.green[in + k],
                                                   region.blue[in + k]};
                    bitmap.SetPixel(k, r, PreviewByte(p.Red), PreviewByte(p.Green),
                                    PreviewByte(p.Blue));
                }
            }
        }
    }
    // Both messages are posted whether the job finished or was stopped.
    sink.Post(kMsgProgress, 0, 0);
    sink.Post(kMsgPreviewDone, 0, 0);
    return bitmap;
}

}  // namespace corvex::denoise
