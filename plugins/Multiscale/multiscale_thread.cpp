/*
 * Runs the dialog's pre-calculations and recombinations on one worker with a single request slot.
 * RequestCalculation and RequestProcessing fill the slot under mutex_ and start the worker. DoTask
 * takes a copy and runs the engine, and TaskSink forwards the engine's reports tagged with the
 * preview flag and calculation number. Preview pictures pass through two buffers: the engine draws
 * into work_bitmap_, HandOverPreview swaps it into ready_bitmap_, and TakePreviewBitmap swaps it
 * out to the dialog.
 */
#include "plugins/Multiscale/multiscale_thread.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/messages.h"
#include "plugins/tessel/preview_section.h"

namespace corvex::multiscale_contrast {

// Forwards the engine's reports, tagging the two messages the dialog acts on, and hands
// the preview picture over just before "recombination done". The engine's own failure
// report is dropped: the task reports every failure itself, tagged.
class TPSMultiscaleThread::TaskSink final : public JobSink {
  public:
    TaskSink(TPSMultiscaleThread& owner, bool preview, std::uint32_t calculation)
        : owner_(owner), preview_(preview), calculation_(calculation) {}

    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
        if (message == kMsgWaveletsFailed) return;
        if (message == kMsgProcessingDone || message == kMsgWaveletsReady) {
            // Handing over before posting means the picture is ready by the time the dialog
            // handles the message.
            if (message == kMsgProcessingDone && preview_) owner_.HandOverPreview();
            // The tag lets the dialog match a report to the calculation that asked for it.
            lparam = MessageTag(preview_, calculation_);
        }
        owner_.Sink().Post(message, wparam, lparam);
    }
    bool Terminated() const override { return owner_.Terminated(); }

  private:
    TPSMultiscaleThread& owner_;
    bool preview_;
    std::uint32_t calculation_;
};

TPSMultiscaleThread::TPSMultiscaleThread()
    : TWorkerThread("TPSMultiscaleThread", ResetOrder::kBeforeTask) {}

// The task uses the engine and the pictures: the thread ends before they go.
TPSMultiscaleThread::~TPSMultiscaleThread() { EndAndWait(); }

std::uint32_t TPSMultiscaleThread::RequestCalculation(image::TDataContainerRGB* source,
                                                      bool preview,
                                                      const image::TDataContainerRGB* image,
                                                      std::int32_t left, std::int32_t top) {
    Request request;
    request.section_of = image;
    request.left = left;
    request.top = top;
    request.source = source;
    request.task = TWaveletTask::PSMT_CALC_WAVELETS;
    request.preview = preview;
    {
        std::lock_guard lock(mutex_);
        // Numbers grow with each calculation request, so a report from a superseded calculation
        // carries a lower number than the latest one.
        request.calculation = ++calculations_;
    }
    Submit(request);
    return request.calculation;
}

void TPSMultiscaleThread::RequestProcessing(image::TDataContainerRGB* source,
                                            const TMultiscaleContrastSettings& settings,
                                            bool preview) {
    Request request;
    request.source = source;
    request.task = TWaveletTask::PSMT_DO_PROCESSING;
    request.preview = preview;
    request.settings = settings;
    Submit(request);
}

void TPSMultiscaleThread::Submit(const Request& request) {
    {
        std::lock_guard lock(mutex_);
        const bool is_calculation = request.task == TWaveletTask::PSMT_CALC_WAVELETS;
        // One slot: a calculation always replaces what is pending, but a recombination never
        // overwrites a calculation not yet taken. Example: a calculation and then a recombination
        // submitted before DoTask runs leave the calculation in the slot, and the recombination is
        // dropped.
        if (!calculation_pending_ || is_calculation) request_ = request;
        if (is_calculation) calculation_pending_ = true;
    }
    Start();
}

bool TPSMultiscaleThread::TakePreviewBitmap(image::Bitmap24& bitmap) {
    std::lock_guard lock(mutex_);
    if (!bitmap_ready_) return false;
    // The caller's old picture goes into ready_bitmap_ in exchange; false means no new picture has
    // arrived since the last take.
    std::swap(bitmap, ready_bitmap_);
    bitmap_ready_ = false;
    return true;
}

void TPSMultiscaleThread::HandOverPreview() {
    std::lock_guard lock(mutex_);
    // The previous ready picture becomes the next work buffer.
    std::swap(ready_bitmap_, work_bitmap_);
    bitmap_ready_ = true;
}

TWaveletTask TPSMultiscaleThread::Task() const {
    std::lock_guard lock(mutex_);
    return request_.task;
}

bool TPSMultiscaleThread::Preview() const {
    std::lock_guard lock(mutex_);
    return request_.preview;
}

TMultiscaleContrastSettings TPSMultiscaleThread::Settings() const {
    std::lock_guard lock(mutex_);
    return request_.settings;
}

void TPSMultiscaleThread::DoTask() {
    Request request;
    {
        std::lock_guard lock(mutex_);
        // The copy lets the engine run without the lock, so new requests can be submitted while a
        // task runs.
        request = request_;
        calculation_pending_ = false;
    }
    if (request.source == nullptr) return;
    TaskSink sink(*this, request.preview, request.calculation);
    const bool calculation = request.task == TWaveletTask::PSMT_CALC_WAVELETS;
    try {
        if (calculation) {
            if (request.section_of != nullptr) {
                // The source is refilled from the image's preview section before its planes are
                // computed.
                tessel::CopyPreviewSection(*request.section_of, request.left, request.top,
                                           *request.source);
            }
            engine_.CalculateWavelets(*request.source, sink);
        } else {
            engine_.DoProcessing(*request.source, request.settings, request.preview, sink,
                                 request.preview ? &work_bitmap_ : nullptr);
        }
    } catch (const std::exception& error) {
        // The dialog tells the user in its own words and stays usable; the planes are no
        // longer ready.
        platform::DebugOutput(std::string("TPSMultiscaleThread: task failed: ") + error.what());
        engine_.Release();
        // No failure report is posted while the thread is ending.
        if (!Terminated()) {
            Sink().Post(kMsgWaveletsFailed, calculation ? 0 : 1,
                        MessageTag(request.preview, request.calculation));
        }
    }
}

void TPSMultiscaleThread::Cleanup() {
    // Both pictures are dropped as well; ready_bitmap_ is reset under the lock because
    // TakePreviewBitmap reads it under the same lock.
    engine_.Release();
    work_bitmap_ = image::Bitmap24();
    {
        std::lock_guard lock(mutex_);
        ready_bitmap_ = image::Bitmap24();
        bitmap_ready_ = false;
    }
    platform::DebugOutput(kThreadShutdownText);
}

}  // namespace corvex::multiscale_contrast
