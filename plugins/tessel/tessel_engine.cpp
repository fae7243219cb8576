/*
 * Builds and applies the multiscale sharpen. CalculateWavelets turns the source into a luminance
 * plane and blurs it into a chain of layers, and DoProcessing then mixes those layers with
 * per-layer gains into the source or into a preview bitmap. Planes, kernel and readiness flag
 * persist between calls, so one wavelet pass serves many recombinations at the same image size.
 * DoProcessing refuses to run until CalculateWavelets has finished for that size, and both report
 * to the job sink.
 */
#include "plugins/tessel/tessel_engine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/yuv_matrix.h"
#include "platform/parallel_for.h"
#include "plugins/tessel/multiscale_blur.h"
#include "plugins/tessel/preview_bitmap.h"
#include "plugins/tessel/vector_loops.h"

namespace corvex::tessel {
namespace {

std::unique_ptr<image::TDataContainer> NewPlane(std::int32_t width, std::int32_t height) {
    auto plane = std::make_unique<image::TDataContainer>(width, height, false);
    // Turning a failed allocation into bad_alloc lets CalculateWavelets drop the partly built set
    // of planes.
    if (!plane->IsValid()) throw std::bad_alloc();
    return plane;
}

// Recombines row `row` span by span: into the preview bitmap's row when `bitmap` is given,
// else back into the source's row (each pixel is read before it is written).
void RecombineRow(detail::RecombineInput in, image::TDataContainerRGB& source, std::int32_t row,
                  image::Bitmap24* bitmap) {
    const std::int32_t width = source.Width();
    float* red = source.RedScanLine(row);
    float* green = source.GreenScanLine(row);
    float* blue = source.BlueScanLine(row);
    float out[3][detail::kRecombineSpan];
    for (std::int32_t start = 0; start < width; start += detail::kRecombineSpan) {
        const std::int32_t count = std::min(detail::kRecombineSpan, width - start);
        detail::RecombineSpan(in, count, out[0], out[1], out[2]);
        if (bitmap != nullptr) {
            PreviewBitmapRow(out[0], out[1], out[2], count, bitmap->ScanLine(row) + 3 * start);
        } else {
            std::copy_n(out[0], count, red + start);
            std::copy_n(out[1], count, green + start);
            std::copy_n(out[2], count, blue + start);
        }
        // `in` is a copy, so advancing its pointers past the finished span affects only this call.
        in.luminance += count;
        for (const float*& layer : in.layers) layer += count;
        in.red += count;
        in.green += count;
        in.blue += count;
    }
}

}  // namespace

// A detail of 50 gives a gain of 1.0 and 100 gives 2.0; a halo reduction of 30 gives Halo 70,
// which DoProcessing scales to 0.7.
TTSLSettings SettingsFromAdjustments(const std::array<double, kLayerCount>& details,
                                     double halo_reduction, TTSLFilter filter) {
    TTSLSettings settings;
    float* gains[kLayerCount] = {&settings.D1, &settings.D2, &settings.D3, &settings.D4,
                                 &settings.D5};
    for (std::int32_t k = 0; k < kLayerCount; ++k) {
        *gains[k] = static_cast<float>(details[k] / 50.0);
    }
    settings.Halo = static_cast<float>(100.0 - halo_reduction);
    settings.Filter = filter;
    return settings;
}

bool IsProgressRow(std::int32_t y, std::int32_t height) {
    // An image lower than 10 rows reports every row instead of dividing by zero.
    const std::int32_t step = height >= 10 ? height / 10 : 1;
    // With 25 rows the step is 2, so rows 0, 2, 4 and so on report; with 100 rows, rows 0, 10, up
    // to 90.
    return y % step == 0;
}

int RecombinationProgress(std::int32_t y, std::int32_t height) {
    // Row 90 of 100 gives 90.
    return static_cast<int>(std::nearbyint(static_cast<double>(y) / height * 100.0));
}

void TesselEngine::Release() {
    // Clearing the ready flag and the size makes DoProcessing refuse to run until new wavelets are
    // calculated.
    FWaveletsReady = false;
    FYData.reset();
    for (auto& layer : FLayers) layer.reset();
    temp_.reset();
    width_ = height_ = 0;
}

void TesselEngine::PreparePlanes(std::int32_t width, std::int32_t height) {
    // Planes of the right size are reused, so a repeated pass at the same size allocates nothing.
    if (FYData && width_ == width && height_ == height) return;
    Release();
    FYData = NewPlane(width, height);
    for (auto& layer : FLayers) layer = NewPlane(width, height);
    temp_ = NewPlane(width, height);
    width_ = width;
    height_ = height;
}

bool TesselEngine::CalculateWavelets(const image::TDataContainerRGB& source, TTSLFilter filter,
                                     JobSink& sink) {
    // Cleared first, so an early return or a throw leaves DoProcessing refusing the old layers.
    FWaveletsReady = false;
    if (sink.Terminated()) return false;
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    // A source without planes is one whose allocation failed (and told the user).
    if (!source.IsValid()) {
        Release();
        throw std::bad_alloc();
    }
    if (width == 0 || height == 0) {
        // Nothing to blur: an empty image has its (empty) layers at once.
        Release();
    } else {
        try {
            PreparePlanes(width, height);
        } catch (...) {
            Release();
            throw;
        }
        ParallelForRows(height, kRowTaskPixels, width, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t y = begin; y < end; ++y) {
                const auto row = static_cast<std::int32_t>(y);
                const float* red = source.RedScanLine(row);
                const float* green = source.GreenScanLine(row);
                const float* blue = source.BlueScanLine(row);
                float* luminance = FYData->GetScanLine(row);
                for (std::int32_t x = 0; x < width; ++x) {
                    luminance[x] = image::RgbToYuv(red[x], green[x], blue[x]).y;
                }
            }
        });
    }
    // With an empty image previous is null: the kernels are still built and progress posted, and
    // the wavelets count as ready for a 0 by 0 source.
    const float* previous = FYData ? FYData->ImageDataPtr() : nullptr;
    for (std::int32_t k = 0; k < kLayerCount; ++k) {
        // kernel_ and FKernelSum are overwritten for every layer, so after the loop they hold the
        // last layer's.
        FKernelSum = BuildKernel(kernel_, kLayerTaps[k], kLayerWidths[k], filter);
        if (previous != nullptr) {
            float* layer = FLayers[k]->ImageDataPtr();
            // Layer k is blurred from layer k - 1 (layer 0 from luminance) with temp_ as scratch;
            // a false result ends the pass without marking the wavelets ready.
            if (!BlurPlane(previous, layer, temp_->ImageDataPtr(), width, height, kernel_,
                           FKernelSum, &sink)) {
                return false;
            }
            previous = layer;
        }
        // 20 per layer: with five layers the reports run 20, 40, 60, 80, 100.
        sink.Post(kMsgProgress, 20 * (k + 1), 0);
    }
    FWaveletsReady = true;
    sink.Post(kMsgWaveletsReady, 0, 0);
    return true;
}

bool TesselEngine::DoProcessing(image::TDataContainerRGB& source, const TTSLSettings& settings,
                                bool preview, JobSink& sink, image::Bitmap24* preview_bitmap) {
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    // Missing wavelets, a size other than the one they were made for, or a preview without a
    // bitmap resets progress and does nothing.
    if (sink.Terminated() || !FWaveletsReady || width != width_ || height != height_ ||
        (preview && preview_bitmap == nullptr)) {
        sink.Post(kMsgProgress, 0, 0);
        return false;
    }
    if (preview && (preview_bitmap->Width() != width || preview_bitmap->Height() != height)) {
        *preview_bitmap = image::Bitmap24(width, height);
    }
    auto rows = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t y = begin; y < end; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            detail::RecombineInput in{
                FYData->GetScanLine(row),
                {},
                source.RedScanLine(row),
                source.GreenScanLine(row),
                source.BlueScanLine(row),
                {settings.D1, settings.D2, settings.D3, settings.D4, settings.D5},
                settings.Halo / 100.0f};
            for (std::int32_t k = 0; k < kLayerCount; ++k) {
                in.layers[k] = FLayers[k]->GetScanLine(row);
            }
            // A preview writes only the bitmap and leaves source as it is; the final pass
            // overwrites source in place.
            RecombineRow(in, source, row, preview ? preview_bitmap : nullptr);
        }
    };
    if (preview) {
        // Capturing one reference keeps the loop body inside std::function's own buffer: a
        // slider change allocates nothing.
        ParallelForRows(height, kRowTaskPixels, width,
                        [&rows](std::int64_t begin, std::int64_t end) { rows(begin, end); });
    } else {
        // Rows up to each reporting row run on the pool, then that row's progress is posted,
        // so the reports come in order.
        std::int32_t next = 0;
        // With 100 rows: row 0 then post 0, rows 1 to 10 then post 10, and so on up to rows 81 to
        // 90 then post 90.
        for (std::int32_t y = 0; y < height; ++y) {
            if (!IsProgressRow(y, height)) continue;
            ParallelForRows(y + 1 - next, kRowTaskPixels, width, [&](std::int64_t begin, std::int64_t end) {
                rows(next + begin, next + end);
            });
            next = y + 1;
            sink.Post(kMsgProgress, RecombinationProgress(y, height), 0);
        }
        // The rows after the last reporting row, 91 to 99 with 100 rows, run here.
        ParallelForRows(height - next, kRowTaskPixels, width,
                        [&](std::int64_t begin, std::int64_t end) { rows(next + begin, next + end); });
    }
    sink.Post(kMsgProcessingDone, 0, 0);
    sink.Post(kMsgProgress, 0, 0);
    return true;
}

}  // namespace corvex::tessel
