/*
 * Builds and recombines the wavelet sharpen layers. CalculateWavelets converts the source rows to
 * Y, U and V planes in parallel, then makes five levels by blurring each from the previous one
 * with BoxBlur3 through the shared `temp_` plane. DoProcessing reads those planes row by row,
 * rebuilds RGB with RecombineRow into the source and optionally draws preview rows. PreparePlanes
 * keeps planes whose size matches; FWaveletsReady, cleared at the start of every pre-calculation,
 * gates each recombination.
 */
#include "plugins/kavel/kavel_engine.h"

#include <cmath>
#include <new>

#include "image/yuv_matrix.h"
#include "platform/parallel_for.h"
#include "plugins/kavel/box_blur3.h"
#include "plugins/kavel/recombine_row.h"
#include "plugins/tessel/preview_bitmap.h"

namespace corvex::kavel {
namespace {

template <typename Plane>
std::unique_ptr<Plane> NewPlane(std::int32_t width, std::int32_t height) {
    // A container whose allocation failed is invalid rather than throwing, so this turns it into
    // std::bad_alloc for the caller's catch.
    auto plane = std::make_unique<Plane>(width, height, false);
    if (!plane->IsValid()) throw std::bad_alloc();
    return plane;
}

}  // namespace

KavelSettings SettingsFromAdjustments(const std::array<double, kLayerCount>& details,
                                      bool suppress_halos) {
    KavelSettings settings;
    for (std::int32_t k = 0; k < kLayerCount; ++k) {
        settings.Sharpening[k] = static_cast<float>(details[k]);
    }
    settings.SuppressHalos = suppress_halos;
    return settings;
}

bool IsProgressRow(std::int32_t y, std::int32_t height) {
    // An image lower than 10 rows reports every row instead of dividing by zero.
    const std::int32_t step = height >= 10 ? height / 10 : 1;
    return y % step == 0;
}

int RecombinationProgress(std::int32_t y, std::int32_t height) {
    // Row 12 of 25 gives 48; row 24 gives 96.
    return static_cast<int>(std::nearbyint(static_cast<double>(y) / height * 100.0));
}

void KavelEngine::Release() {
    FWaveletsReady = false;
    FYData.reset();
    FUData.reset();
    FVData.reset();
    for (auto& layer : FLayers) layer.reset();
    temp_.reset();
    width_ = height_ = 0;
}

// width_ and height_ are set only after every allocation succeeded, so a throw part way leaves
// them 0 and the next call allocates afresh.
void KavelEngine::PreparePlanes(std::int32_t width, std::int32_t height) {
    if (FYData && width_ == width && height_ == height) return;
    Release();
    FYData = NewPlane<TBlurDataContainer>(width, height);
    FUData = NewPlane<image::TDataContainer>(width, height);
    FVData = NewPlane<image::TDataContainer>(width, height);
    for (auto& layer : FLayers) layer = NewPlane<TBlurDataContainer>(width, height);
    temp_ = NewPlane<image::TDataContainer>(width, height);
    width_ = width;
    height_ = height;
}

bool KavelEngine::CalculateWavelets(const image::TDataContainerRGB& source, JobSink& sink) {
    // Cleared first so that a stopped or failed run leaves nothing ready, even after an earlier
    // successful one.
    FWaveletsReady = false;
    if (sink.Terminated()) return false;
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    try {
        // A source without planes is one whose allocation failed (and told the user).
        if (!source.IsValid()) throw std::bad_alloc();
        if (width == 0 || height == 0) {
            // A 0 x 0 source ends with no planes, yet the loop below still posts progress and
            // marks the run ready; DoProcessing then recombines zero rows.
            Release();
        } else {
            PreparePlanes(width, height);
        }
    } catch (...) {
        // Frees whatever PreparePlanes managed to allocate before it threw, then rethrows after
        // telling the sink.
        Release();
        sink.Post(kMsgWaveletsFailed, 0, 0);
        throw;
    }
    sink.Post(kMsgProgress, 15, 0);
    if (FYData) {
        // Each row writes only its own row of the three planes, so rows run independently.
        ParallelFor(height, 32, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t y = begin; y < end; ++y) {
                const auto row = static_cast<std::int32_t>(y);
                const float* red = source.RedScanLine(row);
                const float* green = source.GreenScanLine(row);
                const float* blue = source.BlueScanLine(row);
                float* luminance = FYData->GetScanLine(row);
                float* u = FUData->GetScanLine(row);
                float* v = FVData->GetScanLine(row);
                for (std::int32_t x = 0; x < width; ++x) {
                    const image::TYUV96Pixel p = image::RgbToYuv(red[x], green[x], blue[x]);
                    luminance[x] = p.y;
                    u[x] = p.u;
                    v[x] = p.v;
                }
            }
        });
    }
    const float* previous = FYData ? FYData->ImageDataPtr() : nullptr;
    for (std::int32_t k = 0; k < kLayerCount; ++k) {
        if (sink.Terminated()) return false;
        if (previous != nullptr) {
            float* level = FLayers[k]->ImageDataPtr();
            // Levels run one after another because all share `temp_`; each reads the level just
            // written.
            if (!BoxBlur3(previous, level, temp_->ImageDataPtr(), width, height, &sink)) {
                return false;
            }
            previous = level;
        }
        // k = 0 to 3 posts 30, 45, 60, 75; the last level posts 100.
        sink.Post(kMsgProgress, k + 1 < kLayerCount ? 30 + 15 * k : 100, 0);
    }
    FWaveletsReady = true;
    sink.Post(kMsgWaveletsReady, 0, 0);
    return true;
}

bool KavelEngine::DoProcessing(image::TDataContainerRGB& source, const KavelSettings& settings,
                               bool preview, JobSink& sink, image::Bitmap24* preview_bitmap) {
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    if (sink.Terminated() || !FWaveletsReady || width != width_ || height != height_ ||
        (preview && preview_bitmap == nullptr)) {
        return false;
    }
    // Reused when the size matches, so a slider change allocates no bitmap.
    if (preview && (preview_bitmap->Width() != width || preview_bitmap->Height() != height)) {
        *preview_bitmap = image::Bitmap24(width, height);
    }
    // Each row reads the planes and writes only its own source and bitmap row, so any split of
    // rows over tasks gives the same image.
    auto rows = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            RecombineInput in{FYData->GetScanLine(row), {},
                              FUData->GetScanLine(row), FVData->GetScanLine(row),
                              settings.Sharpening,      settings.SuppressHalos};
            for (std::int32_t k = 0; k < kLayerCount; ++k) {
                in.levels[k] = FLayers[k]->GetScanLine(row);
            }
            float* red = source.RedScanLine(row);
            float* green = source.GreenScanLine(row);
            float* blue = source.BlueScanLine(row);
            RecombineRow(in, width, red, green, blue);
            if (preview) {
                tessel::PreviewBitmapRow(red, green, blue, width, preview_bitmap->ScanLine(row));
            }
        }
    };
    if (preview) {
        // Capturing one reference keeps the loop body inside std::function's own buffer: a
        // slider change allocates nothing.
        ParallelFor(height, 16,
                    [&rows](std::int64_t begin, std::int64_t end) { rows(begin, end); });
    } else {
        // Rows up to each reporting row run on the pool, then that row's progress is posted,
        // so the reports come in order.
        std::int32_t next = 0;
        for (std::int32_t y = 0; y < height; ++y) {
            if (!IsProgressRow(y, height)) continue;
            // Height 25: row 0 alone then 0 percent, rows 1 to 2 then 8 percent, and so on up to
            // rows 23 to 24 then 96 percent.
            ParallelFor(y + 1 - next, 16, [&](std::int64_t begin, std::int64_t end) {
                rows(next + begin, next + end);
            });
            next = y + 1;
            sink.Post(kMsgProgress, RecombinationProgress(y, height), 0);
        }
        // Rows after the last reporting row; none when that row is the last row.
        ParallelFor(height - next, 16,
                    [&](std::int64_t begin, std::int64_t end) { rows(next + begin, next + end); });
    }
    sink.Post(kMsgProcessingDone, 0, 0);
    return true;
}

}  // namespace corvex::kavel
