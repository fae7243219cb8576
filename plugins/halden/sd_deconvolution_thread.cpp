#include "plugins/halden/sd_deconvolution_thread.h"

namespace corvex::halden {

TSDDeconvolutionThread::TSDDeconvolutionThread()
    : TWorkerThread(kThreadName, ResetOrder::kAfterTask) {}

// The task reads this object's fields, so the thread must end before they go.
TSDDeconvolutionThread::~TSDDeconvolutionThread() { EndAndWait(); }

void TSDDeconvolutionThread::DoTask() {
    SDRunResult result = SDRunResult::kFailed;
    try {
        result = FPreview ? RunSimpleDeconvolutionPreview(FImage, FImageSection, FSettings,
                                                          Sink(), &FPreviewBitmap)
                          : RunSimpleDeconvolution(FImage, FSettings, Sink());
    } catch (...) {
        result = SDRunResult::kFailed;
    }
    if (result == SDRunResult::kFailed && !Sink().Terminated()) Sink().Post(kRunFailed, 0, 0);
}

}  // namespace corvex::halden
