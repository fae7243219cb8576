// The multiscale contrast engine: local contrast raised in three detail bands of the
// luminance, each with its own strength for shadows, midtones and highlights, optionally
// sparing strong edges.
//
// The work comes in two calls, so that a dialog's worker can keep the expensive part:
// - CalculateWavelets (the pre-calculation, no settings): the luminance and chrominance of
//   the source, an edge map, and three edge-preserving smoothings of the luminance with
//   edge scales 0.05, 0.15 and 0.3 (each from the luminance itself). Posts kMsgProgress
//   15 once the planes exist, adds 8 after each of the nine smoothing iterations, posts
//   100 and then kMsgWaveletsReady.
// - DoProcessing (the recombination): per pixel and band, a strength from the band's tone
//   curve at the band's base value, the band's detail through the normalised sigmoid of
//   that strength, the sum added to the luminance (scaled down by the edge map when edges
//   are protected) and the pixel rebuilt with its chrominance. Cheap: run it on every
//   slider change. Posts kMsgProcessingDone.
//
// The engine owns its planes and reuses them while the source size stays the same. Each
// call takes its settings as a value. One call at a time per engine.
#pragma once

#include <cstdint>
#include <memory>

#include "image/bitmap24.h"
#include "image/data_container.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/Multiscale/edge_preserving_smoothing.h"
#include "plugins/Multiscale/processing_type.h"

namespace corvex::multiscale_contrast {

// Progress: wParam percent with lParam 0 (set), or wParam to add with lParam -1.
inline constexpr std::uint32_t kMsgProgress = 0x8036;
inline constexpr std::uint32_t kMsgProcessingDone = 0x8038;
inline constexpr std::uint32_t kMsgWaveletsReady = 0x8039;
inline constexpr std::uint32_t kMsgWaveletsFailed = 0x803A;

// Text the dialog's worker writes to the debugger output when it ends.
inline constexpr char kThreadShutdownText[] = "TMultiscaleContrastThread shutting down";

// The two tasks of the dialog's worker.
enum class TWaveletTask : std::uint8_t { PSMT_CALC_WAVELETS, PSMT_DO_PROCESSING };

// Edge scales of the three smoothings, and the smoothing's fixed parameters.
inline constexpr float kLayerSigmas[3] = {0.05f, 0.15f, 0.3f};
inline constexpr float kSmoothingLambda = 1.5f;
inline constexpr std::int32_t kSmoothingIterations = 3;
inline constexpr float kSmoothingFactor = 0.25f;

// Whether a final recombination of an image `height` rows high reports progress after row
// `y` (every (height div 10)-th row from row 0, every row of an image lower than 10 rows),
// and the percentage: round(y / height * 100) in double, halves to even.
bool IsProgressRow(std::int32_t y, std::int32_t height);
int RecombinationProgress(std::int32_t y, std::int32_t height);

class MultiscaleContrastEngine {
  public:
    MultiscaleContrastEngine() = default;
    MultiscaleContrastEngine(const MultiscaleContrastEngine&) = delete;
    MultiscaleContrastEngine& operator=(const MultiscaleContrastEngine&) = delete;

    // Builds the planes of `source`. Returns true, after posting kMsgWaveletsReady, when
    // they are ready. Returns false, posting nothing more and leaving nothing ready, when
    // the sink asks to stop (checked before the start and between bands of the smoothing).
    // On failure (std::bad_alloc when a plane does not fit or `source` has none) it frees
    // every plane, posts kMsgWaveletsFailed and rethrows.
    bool CalculateWavelets(const image::TDataContainerRGB& source, JobSink& sink);

    // Recombines `source` (the container the planes were built from; only its size is
    // read) with `settings`. Preview: draws into `*preview_bitmap` (non-null; reused when
    // it has the source's size) and leaves `source` as it is. Final: writes into `source`,
    // posting progress by rows. Without ready planes of the source's size, or when the sink
    // asks to stop before it starts, it does nothing and returns false.
    bool DoProcessing(image::TDataContainerRGB& source, const TMultiscaleContrastSettings& settings,
                      bool preview, JobSink& sink, image::Bitmap24* preview_bitmap);

    bool WaveletsReady() const { return FWaveletsReady; }
    float EdgeMax() const { return FEdgeMax; }
    float KernelSum() const { return FKernelSum; }
    // The planes, for inspection; null before the first pre-calculation.
    const image::TDataContainer* Luminance() const { return FYData.get(); }
    const image::TDataContainer* EdgeMap() const { return FEdgeMap.get(); }
    // Layer 0, 1, 2: the smoothings with edge scale 0.05, 0.15, 0.3.
    const image::TDataContainer* Layer(std::int32_t index) const;

    // Frees every plane; nothing is ready any more.
    void Release();

  private:
    void PreparePlanes(std::int32_t width, std::int32_t height);
    bool Precalculate(const image::TDataContainerRGB& source, JobSink& sink);

    std::unique_ptr<image::TDataContainer> FYData, FUData, FVData;
    std::unique_ptr<image::TDataContainer> FLayer1, FLayer3, FLayer5;
    std::unique_ptr<image::TDataContainer> FEdgeMap;
    EdgePreservingSmoother smoother_;
    bool FWaveletsReady = false;
    float FKernelSum = 0.0f;
    float FEdgeMax = 0.0f;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace corvex::multiscale_contrast
