// Small pieces every plug-in dialog needs around its controls, workers and settings.
#pragma once

#include <functional>
#include <memory>

#include "ui/widget.h"

namespace corvex::ui {

// Sets the enabled state of every control inside `container`, descending into nested
// containers; the container itself keeps its state.
void EnableControlsIn(Widget& container, bool enabled);

// Runs `save` (a dialog's SaveSettings). When it fails the user sees the error box and
// false is returned, but nothing is thrown: by then the host's output has been written,
// so the dialog should still close with OK rather than stay open over a finished job.
bool SaveSettingsShowingErrors(const std::function<void()>& save);

// Ends a dialog's worker (terminate, wake, wait for its thread) and forgets it. Does
// nothing when there is none. Call it before freeing the preview and status windows.
template <class Worker>
void EndWorker(std::unique_ptr<Worker>& worker) {
    if (worker == nullptr) return;
    worker->EndAndWait();
    worker.reset();
}

}  // namespace corvex::ui
