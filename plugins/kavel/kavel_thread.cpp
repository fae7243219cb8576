#include "plugins/kavel/kavel_thread.h"

#include <functional>
#include <utility>

#include "platform/messages.h"

namespace corvex::kavel {
namespace {

// Passes every report on; just before a preview's "done" it hands the picture over.
class HandOverSink final : public JobSink {
  public:
    template <typename HandOver>
    HandOverSink(JobSink& inner, HandOver&& hand_over)
        : inner_(inner), hand_over_(std::forward<HandOver>(hand_over)) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
        if (message == kMsgProcessingDone) hand_over_();
        inner_.Post(message, wparam, lparam);
    }
    bool Terminated() const override { return inner_.Terminated(); }

  private:
    JobSink& inner_;
    std::function<void()> hand_over_;
};

}  // namespace

TPSKavelThread::TPSKavelThread() : TWorkerThread("Kavel Thread", ResetOrder::kBeforeTask) {}

// DoTask uses the engine and the job: the thread must be gone before they are.
TPSKavelThread::~TPSKavelThread() { EndAndWait(); }

void TPSKavelThread::SetJob(const Job& job) {
    std::lock_guard lock(mutex_);
    job_ = job;
}

image::Bitmap24 TPSKavelThread::TakePreviewBitmap() {
    std::lock_guard lock(mutex_);
    return std::exchange(preview_bitmap_, image::Bitmap24());
}

void TPSKavelThread::DoTask() {
    Job job;
    {
        std::lock_guard lock(mutex_);
        job = job_;
    }
    if (job.Source == nullptr) return;
    if (job.Task == TWaveletTask::PSMT_CALC_WAVELETS) {
        ready_ = false;
        try {
            ready_ = engine_.CalculateWavelets(*job.Source, Sink());
        } catch (...) {
            // The engine has freed its planes and posted the failure; the loop ends.
            Terminate();
        }
        return;
    }
    HandOverSink sink(Sink(), [&] {
        if (!job.Preview) return;
        std::lock_guard lock(mutex_);
        std::swap(preview_bitmap_, drawing_);
    });
    engine_.DoProcessing(*job.Source, job.Settings, job.Preview, sink, &drawing_);
}

void TPSKavelThread::Cleanup() { platform::DebugOutput(kThreadShutdownText); }

}  // namespace corvex::kavel
