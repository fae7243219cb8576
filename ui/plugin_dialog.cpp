/*
 * Implements the shell that all plug-in dialogs share. The constructor creates the preview and
 * status windows, hides both when the dialog closes and routes 0x805C to PlacePreviewWindow.
 * ShowPreviewWindow copies the image fields into the preview and builds its display bitmap through
 * PrepareOrClose, which turns a throw into a Cancel close; RunModal rethrows that exception once
 * ShowModal returns. EnterRunningState and EnterIdleState switch the status window and the
 * controls together.
 */
#include "ui/plugin_dialog.h"

#include "image/host_bitmap.h"

namespace corvex::ui {

TPluginDialog::TPluginDialog(std::string name, std::string caption)
    : Form(nullptr, std::move(name), std::move(caption)) {
    FPreview = std::make_unique<TfrmPreview>(this);
    FStatus = std::make_unique<TfrmStatus>(this);
    OnClose = [this](Form&, CloseAction&) {
        FStatus->Hide();
        FPreview->Hide();
    };
    OnMessage(kMsgPlacePreview, [this](const Message&) { PlacePreviewWindow(*this, *FPreview); });
}

TPluginDialog::~TPluginDialog() = default;

void TPluginDialog::SetHostImage(const host::HostImage& image) {
    FImage = image;
    FImage.OutStride = image.OutputStride();
}

std::int32_t TPluginDialog::RunModal() {
    const std::int32_t result = ShowModal();
    // Rethrowing only after ShowModal returns lets the modal loop end before the exception leaves
    // the dialog.
    if (preparation_failure_) std::rethrow_exception(preparation_failure_);
    return result;
}

std::string TPluginDialog::JobFailureMessage(const std::string& reason) const {
    return "The filter could not be completed (" + reason + "). The image has not been changed.";
}

bool TPluginDialog::ShowPreviewWindow() {
    FPreview->inData = FImage.inData;
    FPreview->PS_Width = FImage.PS_Width;
    FPreview->PS_Height = FImage.PS_Height;
    FPreview->Stride = FImage.Stride;
    FPreview->ColorImage = FImage.ColorImage;
    // The display copy of a huge image may not fit in memory: then nothing can be shown or
    // filtered, and the entry point tells the user and the host (memory full).
    if (!PrepareOrClose([this] {
            FPreview->OriginalBitmap = image::CreateBitmapFromImage(
                FImage.inData, FImage.PS_Width, FImage.PS_Height, FImage.BPP, FImage.Stride);
        })) {
        return false;
    }
    FPreview->Show();
    // Posted so that placing and drawing run from the message loop after FormShow has finished.
    Post(kMsgPlacePreview);
    return true;
}

bool TPluginDialog::PrepareOrClose(const std::function<void()>& prepare) {
    try {
        prepare();
        return true;
    } catch (...) {
        // The exception is kept rather than thrown through the modal loop.
        preparation_failure_ = std::current_exception();
        SetModalResult(kModalResultCancel);
        return false;
    }
}

void TPluginDialog::EnterRunningState(const std::string& status_caption) {
    PlaceStatusWindow(*this, *FStatus, status_caption);
    EnableControls(false);
}

void TPluginDialog::EnterIdleState() {
    // Progress is reset before hiding, so the next run starts from 0.
    FStatus->SetProgress(0);
    FStatus->SetProgressString("Idle");
    FStatus->Hide();
    EnableControls(true);
}

}  // namespace corvex::ui
