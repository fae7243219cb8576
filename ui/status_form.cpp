/*
 * Builds a small tool window with a status label above a progress bar, both laid out from the
 * client width with 8-unit margins. Hiding it resets the text to "Idle" and the bar to 0.
 * PlaceStatusWindow sizes it to the dialog's width and shows it below the dialog, or above it when
 * the dialog sits near the screen's bottom.
 */
#include "ui/status_form.h"

namespace corvex::ui {
namespace {

constexpr std::int32_t kMargin = 8;
constexpr std::int32_t kClientHeight = 58;
constexpr std::int32_t kDefaultWidth = 262;

}  // namespace

TfrmStatus::TfrmStatus(Form* owner) : Form(owner, "frmStatus", "Status") {
    SetStyle(FormStyle::kToolWindow);
    SetClientSize(kDefaultWidth, kClientHeight);
    pgsProgress.SetMin(0);
    pgsProgress.SetMax(100);
    LayoutControls();
    OnHide = [this](Form&) {
        lblStatus.SetCaption("Idle");
        pgsProgress.SetPosition(0);
    };
}

void TfrmStatus::LayoutControls() {
    const std::int32_t inner = ClientWidth() - 2 * kMargin;
    lblStatus.SetBounds(kMargin, kMargin, inner, 15);
    // With a client height of 58, the bar is 58 - 16 - 20 = 22 units high.
    pgsProgress.SetBounds(kMargin, kMargin + 20, inner, ClientHeight() - 2 * kMargin - 20);
}

void TfrmStatus::SetProgress(std::int32_t position) {
    pgsProgress.SetPosition(position + 1);
    pgsProgress.SetPosition(position);
}

void TfrmStatus::SetProgressMax(std::int32_t maximum) { pgsProgress.SetMax(maximum); }

void TfrmStatus::SetProgressString(const std::string& text) { lblStatus.SetCaption(text); }

void TfrmStatus::SetFormPosition(std::int32_t left, std::int32_t top, std::int32_t width) {
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    // The controls depend on the client width, so they are laid out again after SetWidth.
    LayoutControls();
}

void PlaceStatusWindow(const Form& dialog, TfrmStatus& status, const std::string& caption) {
    // On a 1080-high screen, a dialog whose bottom edge is at 1000 is past 930, so the status
    // window goes above it.
    if (dialog.Top() + dialog.Height() > Screen().height - 150) {
        status.SetFormPosition(dialog.Left(), dialog.Top() - status.Height() - 5, dialog.Width());
    } else {
        status.SetFormPosition(dialog.Left(), dialog.Top() + dialog.Height() + 5, dialog.Width());
    }
    status.Show();
    status.SetProgressString(caption);
}

}  // namespace corvex::ui
