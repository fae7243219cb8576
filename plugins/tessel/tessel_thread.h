// TTesselThread: the Multiscale Sharpen dialog's one worker, alive from the
// dialog's start to its end, running two kinds of task on the engine it owns:
// - TSL_CALC_WAVELETS: the pre-calculation of the source's layers with a
// filter;
// - TSL_DO_PROCESSING: the recombination with the gains and halo setting, into
// a preview
//   picture or, for the final run, back into the source.
//
// The dialog asks for a task with RequestCalculation or RequestProcessing (its
// fields and Start in one step, under a lock); the task takes one consistent
// copy of the request when it starts. A request while a task runs makes the
// worker run once more afterwards with the newest request, except that a
// processing request never displaces a pre-calculation that has not started
// yet: its layers are what the processing needs, and the dialog starts the
// processing again with its newest settings when the layers are ready.
//
// Messages (to every open form): 0x8047 progress, 0x8046 layers ready, 0x8045
// recombination done, and kMsgTaskFailed when a task could not allocate its
// planes (wParam: the task, 0 pre-calculation, 1 recombination). lParam of the
// last three is MessageTag(preview, calculation): bit 0 set for a preview task,
// the pre-calculation's number above it (0 for a recombination). Requests that
// follow each other quickly may be served by one task, so the dialog waits for
// the number of its latest pre-calculation, not for a count. A preview picture
// is handed over before 0x8045 is posted and taken with TakePreviewBitmap, so a
// later run cannot replace it while the dialog copies it.
#pragma once

#include <cstdint>
#include <mutex>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/tessel/tessel_engine.h"
#include "ui/worker_thread.h"

namespace corvex::tessel {

inline constexpr std::uint32_t kMsgTaskFailed = 0x8048;

inline std::intptr_t MessageTag(bool preview, std::uint32_t calculation) {
    return static_cast<std::intptr_t>((std::uint64_t{calculation} << 1) | (preview ? 1u : 0u));
}
inline bool TagPreview(std::intptr_t tag) { return (tag & 1) != 0; }
inline std::uint32_t TagCalculation(std::intptr_t tag) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tag) >> 1);
}

class TTesselThread : public ui::TWorkerThread {
  public:
    TTesselThread();
    ~TTesselThread() override;

    // `source` (and `image`) are not owned; they must live until the worker has
    // ended or has run a later request on other containers. With `image`, the
    // task first fills `source` with the section of `image` from (left, top) on
    // (CopyPreviewSection), on the worker's thread, so the dialog never writes a
    // container a running task reads. Returns the pre-calculation's number (1, 2,
    // ...), which its messages carry.
    std::uint32_t RequestCalculation(image::TDataContainerRGB* source, TTSLFilter filter,
                                     bool preview, const image::TDataContainerRGB* image = nullptr,
                                     std::int32_t left = 0, std::int32_t top = 0);
    void RequestProcessing(image::TDataContainerRGB* source, const TTSLSettings& settings,
                           bool preview);

    // The picture of the latest finished preview recombination, swapped with
    // `bitmap`; false (and `bitmap` unchanged) when none is waiting.
    bool TakePreviewBitmap(image::Bitmap24& bitmap);

    // The request as the dialog last set it (for the dialog's own checks and
    // tests).
    TWaveletTask Task() const;
    bool Preview() const;
    TTSLSettings Settings() const;
    image::TDataContainerRGB* Source() const;

  protected:
    void DoTask() override;
    // Frees the engine's planes and the pictures on the worker's own thread.
    void Cleanup() override;

  private:
    struct Request {
        image::TDataContainerRGB* source = nullptr;
        TWaveletTask task = TWaveletTask::TSL_CALC_WAVELETS;
        bool preview = true;
        TTSLSettings settings;
        const image::TDataContainerRGB* section_of = nullptr;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::uint32_t calculation = 0;  // number of a pre-calculation, 0 otherwise
    };
    class TaskSink;

    void Submit(const Request& request);
    void HandOverPreview();

    mutable std::mutex mutex_;  // guards request_, calculation_pending_, the ready picture
    Request request_;
    bool calculation_pending_ = false;
    std::uint32_t calculations_ = 0;
    image::Bitmap24 ready_bitmap_;
    bool bitmap_ready_ = false;

    // Used by the worker thread only.
    TesselEngine engine_;
    image::Bitmap24 work_bitmap_;
};

}  // namespace corvex::tessel
