// TPSMultiscaleThread: the Multiscale Contrast dialog's one worker, alive from the dialog's
// start to its end, running two kinds of task on the engine it owns:
// - PSMT_CALC_WAVELETS: the pre-calculation of the source's planes;
// - PSMT_DO_PROCESSING: the recombination with the band settings, into a preview picture
//   or, for the final run, back into the source.
//
// The dialog asks for a task with RequestCalculation or RequestProcessing (its fields and
// Start in one step, under a lock); the task takes one consistent copy of the request when
// it starts. A request while a task runs makes the worker run once more afterwards with
// the newest request, except that a processing request never displaces a pre-calculation
// that has not started yet: its planes are what the processing needs.
//
// Messages (to every open form): 0x8036 progress, 0x8039 planes ready, 0x8038
// recombination done, and 0x803A when a task failed (wParam: 0 pre-calculation, 1
// recombination). lParam of the last three is MessageTag(preview, calculation): bit 0 set
// for a preview task, the pre-calculation's number above it. The worker never shows a
// message itself; the dialog tells the user. A preview picture is handed over before
// 0x8038 is posted and taken with TakePreviewBitmap.
#pragma once

#include <cstdint>
#include <mutex>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/Multiscale/multiscale_contrast_engine.h"
#include "ui/worker_thread.h"

namespace corvex::multiscale_contrast {

inline std::intptr_t MessageTag(bool preview, std::uint32_t calculation) {
    return static_cast<std::intptr_t>((std::uint64_t{calculation} << 1) | (preview ? 1u : 0u));
}
inline bool TagPreview(std::intptr_t tag) { return (tag & 1) != 0; }
inline std::uint32_t TagCalculation(std::intptr_t tag) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tag) >> 1);
}

class TPSMultiscaleThread : public ui::TWorkerThread {
  public:
    TPSMultiscaleThread();
    ~TPSMultiscaleThread() override;

    // `source` (and `image`) are not owned; they must live until the worker has ended or
    // has run a later request on other containers. With `image`, the task first fills
    // `source` with the section of `image` from (left, top) on, on the worker's thread.
    // Returns the pre-calculation's number (1, 2, ...), which its messages carry.
    std::uint32_t RequestCalculation(image::TDataContainerRGB* source, bool preview,
                                     const image::TDataContainerRGB* image = nullptr,
                                     std::int32_t left = 0, std::int32_t top = 0);
    void RequestProcessing(image::TDataContainerRGB* source,
                           const TMultiscaleContrastSettings& settings, bool preview);

    // The picture of the latest finished preview recombination, swapped with `bitmap`;
    // false (and `bitmap` unchanged) when none is waiting.
    bool TakePreviewBitmap(image::Bitmap24& bitmap);

    // The request as the dialog last set it.
    TWaveletTask Task() const;
    bool Preview() const;
    TMultiscaleContrastSettings Settings() const;

  protected:
    void DoTask() override;
    // Frees the engine's planes and the pictures on the worker's own thread.
    void Cleanup() override;

  private:
    struct Request {
        image::TDataContainerRGB* source = nullptr;
        TWaveletTask task = TWaveletTask::PSMT_CALC_WAVELETS;
        bool preview = true;
        TMultiscaleContrastSettings settings;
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
    MultiscaleContrastEngine engine_;
    image::Bitmap24 work_bitmap_;
};

}  // namespace corvex::multiscale_contrast
