// TDialogWorker: the one worker a multiscale dialog keeps from its start to its end,
// running two kinds of task on the engine it owns:
// - the pre-calculation of the source's planes (numbered 1, 2, ... per worker);
// - the recombination with the dialog's settings, into a preview picture or, for the
//   final run, back into the source.
//
// The dialog asks for a task with SubmitCalculation or RequestProcessing (its fields and
// Start in one step, under a lock); the task takes one consistent copy of the request
// when it starts. A request while a task runs makes the worker run once more afterwards
// with the newest request, except that a processing request never displaces a
// pre-calculation that has not started yet: its planes are what the processing needs,
// and the dialog starts the processing again with its newest settings when they are ready.
//
// The worker forwards the engine's messages to every open form. lParam of "planes
// ready", "recombination done" and the worker's own failure report is
// MessageTag(preview, calculation): bit 0 set for a preview task, the pre-calculation's
// number above it (0 for a recombination). Requests that follow each other quickly may be
// served by one task, so the dialog waits for the number of its latest pre-calculation,
// not for a count. A preview picture is handed over before "recombination done" is posted
// and taken with TakePreviewBitmap, so a later run cannot replace it while the dialog
// copies it. A task that fails (no memory for the planes or the picture) posts one failure
// report (wParam: 0 pre-calculation, 1 recombination) and leaves the planes released; the
// worker never shows a message itself.
//
// `Work` describes the engine:
//   using Engine, Settings, Task;
//   static constexpr Task kCalculate, kProcess;
//   static constexpr const char* kName;          // thread name and debugger prefix
//   static constexpr const char* kShutdownText;  // written when the worker ends
//   static constexpr std::uint32_t kMsgProgress, kMsgPlanesReady, kMsgProcessingDone,
//       kMsgTaskFailed;
//   static void Calculate(Engine&, image::TDataContainerRGB&, const Settings&, JobSink&);
// and Engine has DoProcessing(source, settings, preview, sink, bitmap*) and Release().
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "platform/messages.h"
#include "plugins/tessel/preview_section.h"
#include "ui/worker_thread.h"

namespace corvex::tessel {

inline std::intptr_t MessageTag(bool preview, std::uint32_t calculation) {
    return static_cast<std::intptr_t>((std::uint64_t{calculation} << 1) | (preview ? 1u : 0u));
}
inline bool TagPreview(std::intptr_t tag) { return (tag & 1) != 0; }
inline std::uint32_t TagCalculation(std::intptr_t tag) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tag) >> 1);
}

template <class Work>
class TDialogWorker : public ui::TWorkerThread {
  public:
    TDialogWorker() : TWorkerThread(Work::kName, ResetOrder::kBeforeTask) {}
    // The task uses the engine and the pictures: the thread ends before they go.
    ~TDialogWorker() override { EndAndWait(); }

    void RequestProcessing(image::TDataContainerRGB* source,
                           const typename Work::Settings& settings, bool preview) {
        Request request;
        request.source = source;
        request.task = Work::kProcess;
        request.preview = preview;
        request.settings = settings;
        Submit(request);
    }

    // The picture of the latest finished preview recombination, swapped with `bitmap`;
    // false (and `bitmap` unchanged) when none is waiting.
    bool TakePreviewBitmap(image::Bitmap24& bitmap) {
        std::lock_guard lock(mutex_);
        if (!bitmap_ready_) return false;
        std::swap(bitmap, ready_bitmap_);
        bitmap_ready_ = false;
        return true;
    }

    // The request as the dialog last set it (for the dialog's own checks and tests).
    typename Work::Task Task() const {
        std::lock_guard lock(mutex_);
        return request_.task;
    }
    bool Preview() const {
        std::lock_guard lock(mutex_);
        return request_.preview;
    }
    typename Work::Settings Settings() const {
        std::lock_guard lock(mutex_);
        return request_.settings;
    }
    image::TDataContainerRGB* Source() const {
        std::lock_guard lock(mutex_);
        return request_.source;
    }

  protected:
    // `source` (and `image`) are not owned; they must live until the worker has ended or
    // has run a later request on other containers. With `image`, the task first fills
    // `source` with the section of `image` from (left, top) on, on the worker's thread, so
    // the dialog never writes a container a running task reads. Returns the
    // pre-calculation's number, which its messages carry.
    std::uint32_t SubmitCalculation(image::TDataContainerRGB* source,
                                    const typename Work::Settings& settings, bool preview,
                                    const image::TDataContainerRGB* image, std::int32_t left,
                                    std::int32_t top) {
        Request request;
        request.section_of = image;
        request.left = left;
        request.top = top;
        request.source = source;
        request.task = Work::kCalculate;
        request.preview = preview;
        request.settings = settings;
        {
            std::lock_guard lock(mutex_);
            request.calculation = ++calculations_;
        }
        Submit(request);
        return request.calculation;
    }

    void DoTask() override {
        Request request;
        {
            std::lock_guard lock(mutex_);
            request = request_;
            calculation_pending_ = false;
        }
        if (request.source == nullptr) return;
        TaskSink sink(*this, request.preview, request.calculation);
        const bool calculation = request.task == Work::kCalculate;
        try {
            if (calculation) {
                if (request.section_of != nullptr) {
                    CopyPreviewSection(*request.section_of, request.left, request.top,
                                       *request.source);
                }
                Work::Calculate(engine_, *request.source, request.settings, sink);
            } else {
                engine_.DoProcessing(*request.source, request.settings, request.preview, sink,
                                     request.preview ? &work_bitmap_ : nullptr);
            }
        } catch (const std::exception& error) {
            // The dialog tells the user in its own words and stays usable; the planes are
            // no longer ready.
            platform::DebugOutput(std::string(Work::kName) + ": task failed: " + error.what());
            engine_.Release();
            if (!Terminated()) {
                Sink().Post(Work::kMsgTaskFailed, calculation ? 0 : 1,
                            MessageTag(request.preview, request.calculation));
            }
        }
    }

    // Frees the engine's planes and the pictures on the worker's own thread.
    void Cleanup() override {
        engine_.Release();
        work_bitmap_ = image::Bitmap24();
        {
            std::lock_guard lock(mutex_);
            ready_bitmap_ = image::Bitmap24();
            bitmap_ready_ = false;
        }
        platform::DebugOutput(Work::kShutdownText);
    }

  private:
    struct Request {
        image::TDataContainerRGB* source = nullptr;
        typename Work::Task task = Work::kCalculate;
        bool preview = true;
        typename Work::Settings settings{};
        const image::TDataContainerRGB* section_of = nullptr;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::uint32_t calculation = 0;  // number of a pre-calculation, 0 otherwise
    };

    // Forwards the engine's reports, tagging the two messages the dialog acts on, and
    // hands the preview picture over just before "recombination done". A failure report
    // of the engine's own is dropped: the task reports every failure itself, tagged.
    class TaskSink final : public JobSink {
      public:
        TaskSink(TDialogWorker& owner, bool preview, std::uint32_t calculation)
            : owner_(owner), preview_(preview), calculation_(calculation) {}

        void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
            if (message == Work::kMsgTaskFailed) return;
            if (message == Work::kMsgProcessingDone || message == Work::kMsgPlanesReady) {
                if (message == Work::kMsgProcessingDone && preview_) owner_.HandOverPreview();
                lparam = MessageTag(preview_, calculation_);
            }
            owner_.Sink().Post(message, wparam, lparam);
        }
        bool Terminated() const override { return owner_.Terminated(); }

      private:
        TDialogWorker& owner_;
        bool preview_;
        std::uint32_t calculation_;
    };

    void Submit(const Request& request) {
        {
            std::lock_guard lock(mutex_);
            const bool is_calculation = request.task == Work::kCalculate;
            if (!calculation_pending_ || is_calculation) request_ = request;
            if (is_calculation) calculation_pending_ = true;
        }
        Start();
    }

    void HandOverPreview() {
        std::lock_guard lock(mutex_);
        std::swap(ready_bitmap_, work_bitmap_);
        bitmap_ready_ = true;
    }

    mutable std::mutex mutex_;  // guards request_, calculation_pending_, the ready picture
    Request request_;
    bool calculation_pending_ = false;
    std::uint32_t calculations_ = 0;
    image::Bitmap24 ready_bitmap_;
    bool bitmap_ready_ = false;

    // Used by the worker thread only.
    typename Work::Engine engine_;
    image::Bitmap24 work_bitmap_;
};

// The worker of a dialog whose pre-calculation needs no settings, only the source (the
// Multiscale Contrast and Wavelet Sharpen dialogs).
template <class Work>
class TPlanesWorker : public TDialogWorker<Work> {
  public:
    // Returns the pre-calculation's number (1, 2, ...), which its messages carry; with
    // `image`, the task first copies the section of `image` from (left, top) on into
    // `source`.
    std::uint32_t RequestCalculation(image::TDataContainerRGB* source, bool preview,
                                     const image::TDataContainerRGB* image = nullptr,
                                     std::int32_t left = 0, std::int32_t top = 0) {
        return this->SubmitCalculation(source, typename Work::Settings{}, preview, image, left,
                                       top);
    }
};

}  // namespace corvex::tessel
