// TGeneralDeconvolutionThread: the worker of one deconvolution deblur run started by the
// dialog.
//
// One worker per run: the dialog fills the fields, calls Start once, and ends the worker
// (terminate, wake, wait) when the run's completion message arrives or the dialog closes.
// The task runs the same jobs as the command-line tool on the host buffers:
//  - preview: the section at the origin of a 500 x 500 plane; the picture is left in
//    FPreviewBitmap before kPreviewRunDone is posted;
//  - final: the whole image, written into the host's output buffer before kFinalRunDone is
//    posted.
// A run that fails (no memory, unusable host data) throws, and TJobThread reports it, so the
// dialog can tell the user and go back to idle; a run stopped on request posts nothing and
// writes nothing.
#pragma once

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "plugins/morrow/general_deconvolution_job.h"
#include "plugins/morrow/gd_types.h"
#include "ui/job_thread.h"

namespace corvex::morrow {

// What the dialog shows when a run fails.
inline constexpr char kRunFailedText[] =
    "The deconvolution could not be completed, probably for lack of memory. The image has not "
    "been changed.";

class TGeneralDeconvolutionThread : public ui::TJobThread {
  public:
    TGeneralDeconvolutionThread();
    ~TGeneralDeconvolutionThread() override;

    // Set by the dialog before Start, read by the task only.
    host::HostImage FImage;
    ImageSection FImageSection;  // preview only
    GDSettings FSettings;
    bool FPreview = false;

    // The preview picture; the dialog takes it after the thread has ended.
    image::Bitmap24 FPreviewBitmap;

  protected:
    void RunJob() override;
};

}  // namespace corvex::morrow
