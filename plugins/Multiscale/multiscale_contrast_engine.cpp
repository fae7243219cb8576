/*
 * Turns an RGB source into luminance and chrominance planes, an edge map and three edge-preserving
 * smoothings of the luminance, then recombines them per pixel into a preview bitmap or back into
 * the source. CalculateWavelets must succeed before DoProcessing does anything: it sets
 * FWaveletsReady, and DoProcessing also requires the source size to equal width_ and height_,
 * which PreparePlanes records. The smoother keeps a pointer to FYData's data as its guide, so that
 * plane has to outlive every Smooth call. Planes are reused across calls while the size stays the
 * same.
 */
#include "plugins/Multiscale/multiscale_contrast_engine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/yuv_matrix.h"
#include "platform/parallel_for.h"
#include "plugins/Multiscale/contrast_recombination.h"
#include "plugins/Multiscale/edge_map.h"
#include "plugins/Multiscale/recombine_lanes.h"
#include "plugins/tessel/preview_bitmap.h"

namespace corvex::multiscale_contrast {
namespace {

std::unique_ptr<image::TDataContainer> NewPlane(std::int32_t width, std::int32_t height) {
    auto plane = std::make_unique<image::TDataContainer>(width, height, false);
    if (!plane->IsValid()) throw std::bad_alloc();
    return plane;
}

// Span of pixels recombined into a stack buffer at a time.
constexpr std::int32_t kSpan = 256;

}  // namespace

// Worked example: height 25 gives step 2, so rows 0, 2, ..., 24 report; height 1000 gives step
// 100, so rows 0, 100, ..., 900 report.
bool IsProgressRow(std::int32_t y, std::int32_t height) {
    // An image lower than 10 rows reports every row instead of dividing by zero.
    const std::int32_t step = height >= 10 ? height / 10 : 1;
    return y % step == 0;
}

// Worked example: y 900 of 1000 gives 90; y 1 of 8 gives 12.5, which rounds to 12 under the
// default rounding mode.
int RecombinationProgress(std::int32_t y, std::int32_t height) {
    return static_cast<int>(std::nearbyint(static_cast<double>(y) / height * 100.0));
}

// Any index outside 0..2 yields null rather than failing.
const image::TDataContainer* MultiscaleContrastEngine::Layer(std::int32_t index) const {
    switch (index) {
        case 0:
            return FLayer1.get();
        case 1:
            return FLayer3.get();
        case 2:
            return FLayer5.get();
        default:
            return nullptr;
    }
}

void MultiscaleContrastEngine::Release() {
    // Cleared first, so nothing counts as ready once the planes are gone; zeroing width_ and
    // height_ makes the next PreparePlanes allocate again.
    FWaveletsReady = false;
    for (auto* plane : {&FYData, &FUData, &FVData, &FLayer1, &FLayer3, &FLayer5, &FEdgeMap}) {
        plane->reset();
    }
    smoother_.Release();
    width_ = height_ = 0;
}

void MultiscaleContrastEngine::PreparePlanes(std::int32_t width, std::int32_t height) {
    // Only FYData is checked, as the marker that a full set of this size exists.
    if (FYData && width_ == width && height_ == height) return;
    Release();
    for (auto* plane : {&FYData, &FUData, &FVData, &FLayer1, &FLayer3, &FLayer5, &FEdgeMap}) {
        *plane = NewPlane(width, height);
    }
    width_ = width;
    height_ = height;
}

bool MultiscaleContrastEngine::CalculateWavelets(const image::TDataContainerRGB& source,
                                                 JobSink& sink) {
    // Cleared up front, so a stop or an exception leaves the engine not ready.
    FWaveletsReady = false;
    if (sink.Terminated()) return false;
    try {
        // A source without planes is one whose allocation failed (and told the user).
        if (!source.IsValid()) throw std::bad_alloc();
        if (!Precalculate(source, sink)) return false;
    } catch (...) {
        // Frees whatever was allocated before the throw, so no half-built plane set is left
        // behind.
        Release();
        sink.Post(kMsgWaveletsFailed, 0, 0);
        throw;
    }
    // Progress reaches 100 before the ready message goes out.
    sink.Post(kMsgProgress, 100, 0);
    FWaveletsReady = true;
    sink.Post(kMsgWaveletsReady, 0, 0);
    return true;
}

bool MultiscaleContrastEngine::Precalculate(const image::TDataContainerRGB& source, JobSink& sink) {
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    // With an empty image Release sets width_ and height_ to 0, so a later DoProcessing on the
    // same empty source passes its size check.
    if (width == 0 || height == 0) {
        // Nothing to smooth: an empty image has its (empty) planes at once.
        Release();
        sink.Post(kMsgProgress, 15, 0);
        return true;
    }
    PreparePlanes(width, height);
    sink.Post(kMsgProgress, 15, 0);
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
    // The first layer is not made yet: its plane serves as the blur's work plane.
    const EdgeMapResult edges = BuildEdgeMap(FYData->ImageDataPtr(), FEdgeMap->ImageDataPtr(),
                                             FLayer1->ImageDataPtr(), width, height);
    FEdgeMax = edges.edge_max;
    FKernelSum = edges.kernel_sum;

    // The smoothings have to follow BuildEdgeMap, because the first one overwrites the plane the
    // blur used as its work plane.
    smoother_.SetGuide(FYData->ImageDataPtr(), width, height);
    float* layers[3] = {FLayer1->ImageDataPtr(), FLayer3->ImageDataPtr(), FLayer5->ImageDataPtr()};
    // Three smoothings of three iterations each post the nine progress steps; a stop inside any of
    // them ends the pre-calculation with nothing ready.
    for (std::int32_t k = 0; k < 3; ++k) {
        if (!smoother_.Smooth(kLayerSigmas[k], kSmoothingLambda, kSmoothingIterations,
                              kSmoothingFactor, layers[k], sink)) {
            return false;
        }
    }
    return true;
}

bool MultiscaleContrastEngine::DoProcessing(image::TDataContainerRGB& source,
                                            const TMultiscaleContrastSettings& settings,
                                            bool preview, JobSink& sink,
                                            image::Bitmap24* preview_bitmap) {
    const std::int32_t width = source.Width();
    const std::int32_t height = source.Height();
    // The stop request is checked only here; once recombination starts it runs to the end.
    if (sink.Terminated() || !FWaveletsReady || width != width_ || height != height_ ||
        (preview && preview_bitmap == nullptr)) {
        return false;
    }
    if (preview && (preview_bitmap->Width() != width || preview_bitmap->Height() != height)) {
        *preview_bitmap = image::Bitmap24(width, height);
    }
    const RecombineConstants constants = MakeRecombineConstants(settings);
    // Each call of this lambda has its own stack buffer of 3 x 256 floats. A width of 600 is done
    // in spans of 256, 256 and 88 pixels.
    auto rows = [&](std::int64_t begin, std::int64_t end) {
        float out[3][kSpan];
        for (std::int64_t y = begin; y < end; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            for (std::int32_t start = 0; start < width; start += kSpan) {
                const std::int32_t count = std::min(kSpan, width - start);
                const RecombineRowInput in{
                    FYData->GetScanLine(row) + start,  FUData->GetScanLine(row) + start,
                    FVData->GetScanLine(row) + start,  FLayer1->GetScanLine(row) + start,
                    FLayer3->GetScanLine(row) + start, FLayer5->GetScanLine(row) + start,
                    FEdgeMap->GetScanLine(row) + start};
                detail::RecombineLanes(constants, in, count, out[0], out[1], out[2]);
                if (preview) {
                    // Each preview pixel takes three bytes, hence the 3 * start offset into the
                    // row.
                    tessel::PreviewBitmapRow(out[0], out[1], out[2], count,
                                             preview_bitmap->ScanLine(row) + 3 * start);
                } else {
                    std::copy_n(out[0], count, source.RedScanLine(row) + start);
                    std::copy_n(out[1], count, source.GreenScanLine(row) + start);
                    std::copy_n(out[2], count, source.BlueScanLine(row) + start);
                }
            }
        }
    };
    if (preview) {
        ParallelFor(height, 16,
                    [&rows](std::int64_t begin, std::int64_t end) { rows(begin, end); });
    } else {
        // Rows up to each reporting row run on the pool, then that row's progress is posted,
        // so the reports come in order.
        std::int32_t next = 0;
        // Worked example: for height 25 (step 2), row 0 runs alone and posts 0; rows 1-2 run and
        // post 8; and so on up to row 24, which posts 96. The last call then has 0 rows. For
        // height 1000, rows 901-999 run after the report for row 900.
        for (std::int32_t y = 0; y < height; ++y) {
            if (!IsProgressRow(y, height)) continue;
            ParallelFor(y + 1 - next, 16, [&](std::int64_t begin, std::int64_t end) {
                rows(next + begin, next + end);
            });
            next = y + 1;
            sink.Post(kMsgProgress, RecombinationProgress(y, height), 0);
        }
        ParallelFor(height - next, 16,
                    [&](std::int64_t begin, std::int64_t end) { rows(next + begin, next + end); });
    }
    // Posted in preview mode too, but never after an early false return.
    sink.Post(kMsgProcessingDone, 0, 0);
    return true;
}

}  // namespace corvex::multiscale_contrast
