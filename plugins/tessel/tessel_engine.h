// The multiscale sharpen engine: luminance sharpening in five detail bands made by a
// cascade of separable blurs, with a limiter on bright halos.
//
// The work comes in two calls, so that a dialog's worker can keep the expensive part:
// - CalculateWavelets (the pre-calculation): the luminance of the source and five layers,
//   each blurred from the one before with a wider kernel (11, 13, 15, 17, 19 taps, widths
//   1 to 5). Depends only on the image and the separation filter. Posts kMsgProgress
//   with 20, 40, 60, 80, 100 after each layer, then kMsgWaveletsReady.
// - DoProcessing (the recombination): per pixel, the luminance plus the gain-weighted
//   detail bands (luminance minus layer), the overshoot above 1.15 times the luminance
//   kept at Halo percent, and the pixel rebuilt with the chrominance of the source. Cheap:
//   run it on every slider change. Posts kMsgProcessingDone, then kMsgProgress with 0.
//
// The engine owns its planes and reuses them while the source size stays the same, so a
// new pre-calculation of an equally sized section allocates nothing. Each call takes its
// settings as a value: a run works on one consistent copy whatever the caller changes
// meanwhile. One call at a time per engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/bitmap24.h"
#include "image/data_container.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/tessel/separation_kernel.h"

namespace corvex::tessel {

inline constexpr std::uint32_t kMsgProcessingDone = 0x8045;
inline constexpr std::uint32_t kMsgWaveletsReady = 0x8046;
inline constexpr std::uint32_t kMsgProgress = 0x8047;

inline constexpr std::int32_t kLayerCount = 5;

// Name the dialog's worker writes to the debugger output when it ends.
inline constexpr char kThreadShutdownText[] = "TTesselThread shutting down";

// The two tasks of the dialog's worker.
enum class TWaveletTask : std::uint8_t { TSL_CALC_WAVELETS, TSL_DO_PROCESSING };

struct TTSLSettings {
    // Gains of detail band 1 (finest) to 5 (coarsest), 0 to 2 from the dialog.
    float D1 = 0.0f;
    float D2 = 0.0f;
    float D3 = 0.0f;
    float D4 = 0.0f;
    float D5 = 0.0f;
    // Percentage (0 to 100) of the overshoot above the limit that survives.
    float Halo = 0.0f;
    TTSLFilter Filter = TTSLFilter::TSL_LORENTZIAN;
};

// The settings for the dialog's adjustments: slider or edit values 0 to 100 of the five
// detail bands (gain value / 50 in double, kept as float) and of "Halo Reduction" (Halo is
// 100 minus it).
TTSLSettings SettingsFromAdjustments(const std::array<double, kLayerCount>& details,
                                     double halo_reduction, TTSLFilter filter);

// Taps and width of each layer's kernel.
inline constexpr std::array<std::int32_t, kLayerCount> kLayerTaps = {11, 13, 15, 17, 19};
inline constexpr std::array<float, kLayerCount> kLayerWidths = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

// Whether a final recombination of an image `height` rows high reports progress after row
// `y`, and the percentage it reports: every (height div 10)-th row from row 0, and every
// row of an image lower than 10 rows; round(y / height * 100) in double, halves to even.
bool IsProgressRow(std::int32_t y, std::int32_t height);
int RecombinationProgress(std::int32_t y, std::int32_t height);

class TesselEngine {
  public:
    TesselEngine() = default;
    TesselEngine(const TesselEngine&) = delete;
    TesselEngine& operator=(const TesselEngine&) = delete;

    // Builds the luminance and the five layers of `source` with the kernels of `filter`.
    // Returns true, after posting kMsgWaveletsReady, when the layers are ready. Returns
    // false, posting nothing more and leaving no layers ready, when the sink asks to stop
    // (checked before the start and after every row or column of the blurs). Throws
    // std::bad_alloc, with no layers ready and nothing posted, when a plane cannot be
    // allocated or `source` has none (the container has told the user already).
    bool CalculateWavelets(const image::TDataContainerRGB& source, TTSLFilter filter,
                           JobSink& sink);

    // Recombines `source` (the container the layers were built from) with `settings`
    // (its Filter is not used). Preview: draws the result into `*preview_bitmap` (which
    // must be non-null; reused when it has the source's size) and leaves `source` as it
    // is. Final: writes the result into `source`, reporting progress by rows. Without
    // ready layers of the source's size, or when the sink asks to stop before it starts,
    // it only posts kMsgProgress with 0 and returns false. Not interruptible once started.
    bool DoProcessing(image::TDataContainerRGB& source, const TTSLSettings& settings, bool preview,
                      JobSink& sink, image::Bitmap24* preview_bitmap);

    bool WaveletsReady() const { return FWaveletsReady; }
    // Sum of the taps of the kernel built last.
    float KernelSum() const { return FKernelSum; }
    // The luminance and the layers (index 0 to 4), for inspection; null before the first
    // pre-calculation.
    const image::TDataContainer* Luminance() const { return FYData.get(); }
    const image::TDataContainer* Layer(std::int32_t index) const { return FLayers[index].get(); }

    // Frees every plane; the layers are no longer ready.
    void Release();

  private:
    // Planes of width x height, kept when they already have that size.
    void PreparePlanes(std::int32_t width, std::int32_t height);

    std::unique_ptr<image::TDataContainer> FYData;
    std::array<std::unique_ptr<image::TDataContainer>, kLayerCount> FLayers;
    std::unique_ptr<image::TDataContainer> temp_;  // the blur's row-pass plane
    std::vector<float> kernel_;
    bool FWaveletsReady = false;
    float FKernelSum = 0.0f;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace corvex::tessel
