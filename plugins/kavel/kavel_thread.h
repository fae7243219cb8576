// TPSKavelThread: the wavelet sharpen plug-in's worker, one for the life of the dialog. The
// dialog sets a job and calls Start; the worker runs the pre-calculation or a recombination
// on the engine it keeps, and reports through its sink (0x8036 progress, 0x8039 levels ready,
// 0x803A pre-calculation failed, 0x8038 recombination done).
//
// A Start while a task runs makes the worker run once more afterwards with the job as it is
// then. Each task takes a copy of the job at its start, so a job set meanwhile never mixes
// with the one running; a preview's picture is handed over whole before 0x8038 is posted,
// and the next preview draws into another bitmap. A failed pre-calculation posts 0x803A and
// ends the worker's loop. The planes are freed when the worker is destroyed.
#pragma once

#include <atomic>
#include <mutex>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/kavel/kavel_engine.h"
#include "ui/worker_thread.h"

namespace corvex::kavel {

class TPSKavelThread : public ui::TWorkerThread {
  public:
    struct Job {
        // The image or section to work on; not owned. Every recombination writes into it.
        image::TDataContainerRGB* Source = nullptr;
        TWaveletTask Task = TWaveletTask::PSMT_CALC_WAVELETS;
        KavelSettings Settings;
        bool Preview = true;
    };

    TPSKavelThread();
    ~TPSKavelThread() override;

    // The job of the next task.
    void SetJob(const Job& job);
    // The picture of the last preview, once its 0x8038 has arrived; empty when taken already.
    image::Bitmap24 TakePreviewBitmap();
    // True once a pre-calculation has completed and no later one has started.
    bool WaveletsReady() const { return ready_.load(); }

  protected:
    void DoTask() override;
    // Writes "TKavelThread shutting down" to the debugger output.
    void Cleanup() override;

  private:
    std::mutex mutex_;  // guards job_ and preview_bitmap_
    Job job_;
    image::Bitmap24 preview_bitmap_;
    image::Bitmap24 drawing_;  // the bitmap the running preview draws into
    KavelEngine engine_;
    std::atomic<bool> ready_{false};
};

}  // namespace corvex::kavel
