// TGeneralDeconvolutionThread: the worker of one deconvolution deblur run started by the
// dialog.
//
// One worker per run: the dialog creates it with the run's size, fills FData and the
// settings, calls Start once, and ends the worker (terminate, wake, wait) when the run's
// completion message arrives or the dialog closes. The task runs the engine on FData:
//  - preview: the picture is left in FPreviewBitmap before kPreviewRunDone is posted;
//  - final: the result is left in FData before kFinalRunDone is posted.
// A run that fails (no memory) posts kRunFailed, so the dialog can tell the user and go back
// to idle; a run stopped on request posts nothing.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/morrow/gd_engine.h"
#include "plugins/morrow/gd_types.h"
#include "ui/worker_thread.h"

namespace corvex::morrow {

// Posted when a run ends without a result and without having been asked to stop.
inline constexpr std::uint32_t kRunFailed = 0x8013;

// What the dialog shows when kRunFailed arrives.
inline constexpr char kRunFailedText[] =
    "The deconvolution could not be completed, probably for lack of memory. The image has not "
    "been changed.";

class TGeneralDeconvolutionThread : public ui::TWorkerThread {
  public:
    TGeneralDeconvolutionThread(std::int32_t width, std::int32_t height);
    ~TGeneralDeconvolutionThread() override;

    // Set by the dialog before Start, read by the task only.
    GDSettings FSettings;
    bool FPreview = false;
    // The image of the run, values 0..1; filled before Start, read after kFinalRunDone.
    image::TDataContainerRGB FData;

    // The preview picture; the dialog takes it after kPreviewRunDone.
    image::Bitmap24 FPreviewBitmap;

  protected:
    void DoTask() override;
};

}  // namespace corvex::morrow
