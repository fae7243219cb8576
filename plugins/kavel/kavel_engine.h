// The wavelet sharpen engine: the luminance split into five detail layers by repeated 3 x 3
// box blurs, each layer multiplied by its own gain, and the luminance rebuilt, with an
// optional cap on brightening.
//
// The work comes in two calls, so that a dialog's worker can keep the expensive part:
// - CalculateWavelets (the pre-calculation): the luminance and chrominance planes of the
//   source and five blur levels, level k being the luminance blurred k times with a 3 x 3
//   box (each level blurred from the one before). Posts kMsgProgress with 15 once the
//   planes exist, then 30, 45, 60, 75, 100 after each level, then kMsgWaveletsReady.
// - DoProcessing (the recombination): per pixel, with detail k the difference of levels
//   k - 1 and k (level 0 is the luminance), Y' = mean over k of (detail k * gain k + Y),
//   i.e. Y plus a fifth of the weighted details, so a gain s multiplies its layer by
//   1 + s / 5; with SuppressHalos, brightening above 1.33 Y keeps 0.0001 of its excess;
//   the pixel is rebuilt from Y' and the stored chrominance, clamped to [0, 1] and written
//   into the source. Cheap: run it on every slider change. Posts kMsgProcessingDone.
//
// The engine owns its planes and reuses them while the source size stays the same, so a
// new pre-calculation of an equally sized section allocates nothing. Each call takes its
// settings as a value: a run works on one consistent copy whatever the caller changes
// meanwhile. One call at a time per engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "image/bitmap24.h"
#include "image/data_container.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/kavel/blur_data_container.h"

namespace corvex::kavel {

// wParam: percent; lParam 0.
inline constexpr std::uint32_t kMsgProgress = 0x8036;
inline constexpr std::uint32_t kMsgProcessingDone = 0x8038;
inline constexpr std::uint32_t kMsgWaveletsReady = 0x8039;
inline constexpr std::uint32_t kMsgWaveletsFailed = 0x803A;

inline constexpr std::int32_t kLayerCount = 5;

// What the dialog's worker writes to the debugger output when its loop ends.
inline constexpr char kThreadShutdownText[] = "TKavelThread shutting down";

// The two tasks of the dialog's worker.
enum class TWaveletTask : std::uint8_t { PSMT_CALC_WAVELETS, PSMT_DO_PROCESSING };

struct KavelSettings {
    // Gains of layer 1 (finest) to 5 (coarsest): the slider values 0 to 100 as they are.
    std::array<float, kLayerCount> Sharpening = {};
    bool SuppressHalos = false;
};

// The settings for the dialog's adjustments: the values of the five detail edits (very
// small to very large, kept as float) and the "Suppress halos" box.
KavelSettings SettingsFromAdjustments(const std::array<double, kLayerCount>& details,
                                      bool suppress_halos);

// Whether a final recombination of an image `height` rows high reports progress after row
// `y`, and the percentage it reports: every (height div 10)-th row from row 0, and every
// row of an image lower than 10 rows; round(y / height * 100) in double, halves to even.
bool IsProgressRow(std::int32_t y, std::int32_t height);
int RecombinationProgress(std::int32_t y, std::int32_t height);

class KavelEngine {
  public:
    KavelEngine() = default;
    KavelEngine(const KavelEngine&) = delete;
    KavelEngine& operator=(const KavelEngine&) = delete;

    // Builds the luminance, chrominance and the five levels of `source`. Returns true, after
    // posting kMsgWaveletsReady, when they are ready. Returns false, posting nothing more and
    // leaving nothing ready, when the sink asks to stop (checked before the start, between
    // levels and between tiles of a level). When a plane cannot be allocated or `source` has
    // none, frees every plane, posts kMsgWaveletsFailed and throws std::bad_alloc.
    bool CalculateWavelets(const image::TDataContainerRGB& source, JobSink& sink);

    // Recombines with `settings` into `source` (the container the levels were built from).
    // Preview: also draws the result into `*preview_bitmap` (non-null; reused when it has
    // the source's size). Final: reports progress by rows. Returns false and does nothing,
    // posting nothing, when the sink asks to stop before it starts, or without ready levels
    // of the source's size. Not interruptible once started.
    bool DoProcessing(image::TDataContainerRGB& source, const KavelSettings& settings, bool preview,
                      JobSink& sink, image::Bitmap24* preview_bitmap);

    bool WaveletsReady() const { return FWaveletsReady; }
    // The planes, for inspection; null before the first pre-calculation. Level `index` 0 to
    // 4 is blur level index + 1.
    const TBlurDataContainer* Luminance() const { return FYData.get(); }
    const image::TDataContainer* ChromaU() const { return FUData.get(); }
    const image::TDataContainer* ChromaV() const { return FVData.get(); }
    const TBlurDataContainer* Layer(std::int32_t index) const { return FLayers[index].get(); }

    // Frees every plane; nothing is ready any more.
    void Release();

  private:
    // Planes of width x height, kept when they already have that size.
    void PreparePlanes(std::int32_t width, std::int32_t height);

    std::unique_ptr<TBlurDataContainer> FYData;
    std::unique_ptr<image::TDataContainer> FUData;
    std::unique_ptr<image::TDataContainer> FVData;
    std::array<std::unique_ptr<TBlurDataContainer>, kLayerCount> FLayers;
    std::unique_ptr<image::TDataContainer> temp_;  // the blur's row-pass plane
    bool FWaveletsReady = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace corvex::kavel
