// TDCTDenoiseThread: the denoise plug-in's worker, one per job. The dialog sets the fields,
// calls Start and ends the worker in the handler of the job's done message; the job itself
// is the engine's whole-image or preview job, reporting through the worker's sink. A job
// that throws (no memory) is reported by TJobThread's failure message.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/Denoise/denoise_engine.h"
#include "ui/job_thread.h"

namespace corvex::denoise {

class TDCTDenoiseThread : public ui::TJobThread {
  public:
    TDCTDenoiseThread();
    ~TDCTDenoiseThread() override;

    float FSigma = 0.0f;        // luminance threshold, 0 to 1 channel scale
    float FChromaSigma = 0.0f;  // threshold of both colour differences
    bool FPreview = false;      // true: preview job on FPreviewArea; false: whole image
    // The image; not owned. A whole-image job overwrites it when it completes.
    image::TDataContainerRGB* FSource = nullptr;
    PreviewArea FPreviewArea;  // right and bottom exclusive
    std::uint8_t FPatchSize = kPatchSize;

    // Read by the dialog after the done message, once the thread has ended.
    image::Bitmap24 FPreviewBitmap;
    // True when the job produced its result (written into FSource, or FPreviewBitmap);
    // false when it was stopped or could not run.
    bool FCompleted = false;

  protected:
    void RunJob() override;
    // Posts 0x8008: the thread ends.
    void Cleanup() override;
};

}  // namespace corvex::denoise
