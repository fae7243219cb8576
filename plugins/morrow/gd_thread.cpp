#include "plugins/morrow/gd_thread.h"

namespace corvex::morrow {

TGeneralDeconvolutionThread::TGeneralDeconvolutionThread() : TJobThread(kThreadName) {}

// The task reads this object's fields, so the thread must end before they go.
TGeneralDeconvolutionThread::~TGeneralDeconvolutionThread() { EndAndWait(); }

void TGeneralDeconvolutionThread::RunJob() {
    if (FPreview) {
        RunGeneralDeconvolutionPreview(FImage, FImageSection, FSettings, Sink(),
                                       &FPreviewBitmap);
    } else {
        RunGeneralDeconvolutionJob(FImage, FSettings, Sink());
    }
}

}  // namespace corvex::morrow
