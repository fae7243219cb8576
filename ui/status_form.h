// TfrmStatus: the small tool window that shows the running job's text and progress.
#pragma once

#include <cstdint>
#include <string>

#include "ui/form.h"
#include "ui/widgets.h"

namespace corvex::ui {

class TfrmStatus : public Form {
  public:
    // Created hidden, text "Idle", bar 0 of 0 to 100. Hiding resets it to that.
    explicit TfrmStatus(Form* owner);

    // Leaves the bar at `position` (set to position + 1 first, so the bar jumps there
    // instead of animating). Values outside the range show an empty or full bar.
    void SetProgress(std::int32_t position);
    void SetProgressMax(std::int32_t maximum);
    void SetProgressString(const std::string& text);
    // Left, top and width, in that order; the controls follow the width.
    void SetFormPosition(std::int32_t left, std::int32_t top, std::int32_t width);

    Label lblStatus{this, "lblStatus", "Idle"};
    ProgressBar pgsProgress{this, "pgsProgress"};

  private:
    void LayoutControls();
};

// Places the status window 5 units above `dialog` when the dialog's bottom edge (top +
// height) lies lower than 150 units above the screen's bottom edge, otherwise 5 units
// below it, with the dialog's left and width; then shows it with `caption` as its text.
void PlaceStatusWindow(const Form& dialog, TfrmStatus& status, const std::string& caption);

}  // namespace corvex::ui
