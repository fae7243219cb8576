// TTesselThread: the Multiscale Sharpen dialog's one worker (see TDialogWorker), running
// - TSL_CALC_WAVELETS: the pre-calculation of the source's layers with a filter;
// - TSL_DO_PROCESSING: the recombination with the gains and halo setting, into a preview
//   picture or, for the final run, back into the source.
//
// Messages (to every open form): 0x8047 progress, 0x8046 layers ready, 0x8045
// recombination done, and kMsgTaskFailed when a task could not allocate its planes
// (wParam: the task, 0 pre-calculation, 1 recombination). lParam of the last three is
// MessageTag(preview, calculation).
#pragma once

#include <cstdint>

#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/tessel/dialog_worker.h"
#include "plugins/tessel/tessel_engine.h"

namespace corvex::tessel {

inline constexpr std::uint32_t kMsgTaskFailed = 0x8048;

struct TesselWork {
    using Engine = TesselEngine;
    using Settings = TTSLSettings;
    using Task = TWaveletTask;
    static constexpr Task kCalculate = TWaveletTask::TSL_CALC_WAVELETS;
    static constexpr Task kProcess = TWaveletTask::TSL_DO_PROCESSING;
    static constexpr const char* kName = "TTesselThread";
    static constexpr const char* kShutdownText = kThreadShutdownText;
    static constexpr std::uint32_t kMsgProgress = tessel::kMsgProgress;
    static constexpr std::uint32_t kMsgPlanesReady = kMsgWaveletsReady;
    static constexpr std::uint32_t kMsgProcessingDone = tessel::kMsgProcessingDone;
    static constexpr std::uint32_t kMsgTaskFailed = tessel::kMsgTaskFailed;

    static void Calculate(Engine& engine, image::TDataContainerRGB& source,
                          const Settings& settings, JobSink& sink) {
        engine.CalculateWavelets(source, settings.Filter, sink);
    }
};

class TTesselThread : public TDialogWorker<TesselWork> {
  public:
    // Returns the pre-calculation's number (1, 2, ...), which its messages carry; with
    // `image`, the task first copies the section of `image` from (left, top) on into
    // `source` (CopyPreviewSection).
    std::uint32_t RequestCalculation(image::TDataContainerRGB* source, TTSLFilter filter,
                                     bool preview, const image::TDataContainerRGB* image = nullptr,
                                     std::int32_t left = 0, std::int32_t top = 0) {
        TTSLSettings settings;
        settings.Filter = filter;
        return SubmitCalculation(source, settings, preview, image, left, top);
    }
};

}  // namespace corvex::tessel
