#include "plugins/Denoise/denoise_thread.h"

#include <new>

namespace corvex::denoise {

TDCTDenoiseThread::TDCTDenoiseThread()
    : TWorkerThread("DCT Denoise Thread", ResetOrder::kAfterTask) {}

// DoTask reads the fields: the thread must be gone before they are.
TDCTDenoiseThread::~TDCTDenoiseThread() { EndAndWait(); }

void TDCTDenoiseThread::DoTask() {
    if (FSource == nullptr) return;
    const DenoiseSettings settings{FSigma, FChromaSigma};
    try {
        if (FPreview) {
            FPreviewBitmap = DenoisePreview(*FSource, FPreviewArea, settings, Sink());
            FCompleted = FPreviewBitmap.Width() > 0;
        } else {
            FCompleted = DenoiseWholeImage(*FSource, settings, Sink());
        }
    } catch (const std::bad_alloc&) {
        // The engine throws before it posts anything, leaving the source untouched.
        FOutOfMemory = true;
        Sink().Post(FPreview ? kMsgPreviewDone : kMsgImageDone, 0, 0);
    }
}

void TDCTDenoiseThread::Cleanup() { Sink().Post(kMsgThreadEnded, 0, 0); }

}  // namespace corvex::denoise
