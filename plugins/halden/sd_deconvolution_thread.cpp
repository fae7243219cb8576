#include "plugins/halden/sd_deconvolution_thread.h"

namespace corvex::halden {

TSDDeconvolutionThread::TSDDeconvolutionThread() : TJobThread(kThreadName) {}

// The task reads this object's fields, so the thread must end before they go.
TSDDeconvolutionThread::~TSDDeconvolutionThread() { EndAndWait(); }

void TSDDeconvolutionThread::RunJob() {
    if (FPreview) {
        RunSimpleDeconvolutionPreview(FImage, FImageSection, FSettings, Sink(), &FPreviewBitmap);
    } else {
        RunSimpleDeconvolution(FImage, FSettings, Sink());
    }
}

}  // namespace corvex::halden
