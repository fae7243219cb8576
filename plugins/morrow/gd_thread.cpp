#include "plugins/morrow/gd_thread.h"

namespace corvex::morrow {

TGeneralDeconvolutionThread::TGeneralDeconvolutionThread(std::int32_t width, std::int32_t height)
    : TWorkerThread(kThreadName, ResetOrder::kAfterTask), FData(width, height) {}

// The task reads this object's fields, so the thread must end before they go.
TGeneralDeconvolutionThread::~TGeneralDeconvolutionThread() { EndAndWait(); }

void TGeneralDeconvolutionThread::DoTask() {
    bool failed = false;
    try {
        RunGeneralDeconvolution(FData, FSettings, FPreview, Sink(), &FPreviewBitmap);
    } catch (...) {
        failed = true;
    }
    if (failed && !Sink().Terminated()) Sink().Post(kRunFailed, 0, 0);
}

}  // namespace corvex::morrow
