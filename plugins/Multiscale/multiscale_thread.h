// TPSMultiscaleThread: the Multiscale Contrast dialog's one worker (see TDialogWorker),
// running
// - PSMT_CALC_WAVELETS: the pre-calculation of the source's planes;
// - PSMT_DO_PROCESSING: the recombination with the band settings, into a preview picture
//   or, for the final run, back into the source.
//
// Messages (to every open form): 0x8036 progress, 0x8039 planes ready, 0x8038
// recombination done, and 0x803A when a task failed (wParam: 0 pre-calculation, 1
// recombination). lParam of the last three is MessageTag(preview, calculation).
#pragma once

#include <cstdint>

#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "plugins/Multiscale/multiscale_contrast_engine.h"
#include "plugins/tessel/dialog_worker.h"

namespace corvex::multiscale_contrast {

using tessel::MessageTag;
using tessel::TagCalculation;
using tessel::TagPreview;

struct MultiscaleContrastWork {
    using Engine = MultiscaleContrastEngine;
    using Settings = TMultiscaleContrastSettings;
    using Task = TWaveletTask;
    static constexpr Task kCalculate = TWaveletTask::PSMT_CALC_WAVELETS;
    static constexpr Task kProcess = TWaveletTask::PSMT_DO_PROCESSING;
    static constexpr const char* kName = "TPSMultiscaleThread";
    static constexpr const char* kShutdownText = kThreadShutdownText;
    static constexpr std::uint32_t kMsgProgress = multiscale_contrast::kMsgProgress;
    static constexpr std::uint32_t kMsgPlanesReady = kMsgWaveletsReady;
    static constexpr std::uint32_t kMsgProcessingDone = multiscale_contrast::kMsgProcessingDone;
    static constexpr std::uint32_t kMsgTaskFailed = kMsgWaveletsFailed;

    static void Calculate(Engine& engine, image::TDataContainerRGB& source, const Settings&,
                          JobSink& sink) {
        engine.CalculateWavelets(source, sink);
    }
};

class TPSMultiscaleThread : public tessel::TPlanesWorker<MultiscaleContrastWork> {};

}  // namespace corvex::multiscale_contrast
