#include "plugins/Denoise/denoise_thread.h"

namespace corvex::denoise {

TDCTDenoiseThread::TDCTDenoiseThread()
    : TJobThread("DCT Denoise Thread") {}

// DoTask reads the fields: the thread must be gone before they are.
TDCTDenoiseThread::~TDCTDenoiseThread() { EndAndWait(); }

void TDCTDenoiseThread::RunJob() {
    if (FSource == nullptr) return;
    const DenoiseSettings settings{FSigma, FChromaSigma};
    if (FPreview) {
        FPreviewBitmap = DenoisePreview(*FSource, FPreviewArea, settings, Sink());
        FCompleted = FPreviewBitmap.Width() > 0;
    } else {
        FCompleted = DenoiseWholeImage(*FSource, settings, Sink());
    }
}

void TDCTDenoiseThread::Cleanup() { Sink().Post(kMsgThreadEnded, 0, 0); }

}  // namespace corvex::denoise
