// TSDDeconvolutionThread: the worker of one Simple Deconvolution run started by the dialog.
//
// One worker per run: the dialog fills the fields, calls Start once, and ends the worker
// (terminate, wake, wait) when the run's last message arrives or the dialog closes. The
// task runs the same jobs as the command-line tool on the host buffers:
//  - preview: the section at the origin of a 500 x 500 plane; the picture is left in
//    FPreviewBitmap before 0x8024 is posted;
//  - final: the whole image, written into the host's output buffer before 0x8022 is posted.
// A run that fails (no memory, unusable host data) throws, and TJobThread reports it; a run
// stopped on request posts nothing and writes nothing.
#pragma once

#include <cstdint>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "plugins/halden/sd_deconvolution.h"
#include "plugins/halden/simple_deconvolution_job.h"
#include "ui/job_thread.h"

namespace corvex::halden {

class TSDDeconvolutionThread : public ui::TJobThread {
  public:
    TSDDeconvolutionThread();
    ~TSDDeconvolutionThread() override;

    // Set by the dialog before Start, read by the task only.
    host::HostImage FImage;
    ImageSection FImageSection;  // preview only
    SDDeconvolutionSettings FSettings;
    bool FPreview = false;

    // The preview picture; the dialog takes it after the thread has ended.
    image::Bitmap24 FPreviewBitmap;

  protected:
    void RunJob() override;
};

}  // namespace corvex::halden
