// TMultiscaleDialog: the flow the Multiscale Contrast and Wavelet Sharpen dialogs share
// around their own controls, with one worker (TDialogWorker) for the dialog's whole life.
//
// FormShow reads the host image once into ImageContainer and shows the preview window
// beside the dialog. Opening: the preview section is pre-calculated, the stored settings
// loaded (LoadSettings; the preview is off meanwhile, so their change handlers start
// nothing), then the first preview is recombined. A setting change calls StartPreview; a
// change that arrives while a preview runs (FUpdateNeeded) gets one more run when that
// result comes in. A moved section pre-calculates again: the worker copies the section at
// the start of its task, after any task already running, so a section moved meanwhile is
// taken up as soon as that task ends and the preview always shows the section the window
// frames; only the latest pre-calculation's report counts, and a preview that ends after
// the section moved is dropped. OK pre-calculates the whole image, recombines it into the
// output buffer, saves the settings and closes.
//
// A task that fails (no memory for the planes) is reported in one clear message and
// leaves the dialog usable: moving a slider builds the preview's planes again.
//
// The derived dialog lays out its controls, installs their handlers and says what is its
// own: EnableAdjustments, the settings of a run (SettingsForRun), LoadSettings and
// SaveSettings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "image/host_bitmap.h"
#include "platform/messages.h"
#include "plugins/tessel/dialog_worker.h"
#include "plugins/tessel/preview_section.h"
#include "plugins/tessel/worker_preview.h"
#include "ui/dialog_support.h"
#include "ui/form.h"
#include "ui/message_numbers.h"
#include "ui/preview_form.h"
#include "ui/rect.h"
#include "ui/status_form.h"

namespace corvex::tessel {

// `Work` is the worker's description (see TDialogWorker); `Worker` is a TPlanesWorker<Work>.
template <class Worker, class Work>
class TMultiscaleDialog : public ui::Form {
  public:
    using Settings = typename Work::Settings;

    TMultiscaleDialog(std::string name, std::string caption, const host::HostImage& image)
        : Form(nullptr, std::move(name), std::move(caption)),
          inData(image.inData),
          outData(image.outData),
          BPP(image.BPP),
          PS_Width(image.PS_Width),
          PS_Height(image.PS_Height),
          PS_Stride(image.Stride),
          OutStride(image.OutStride != 0 ? image.OutStride : image.Stride),
          ColorImage(image.ColorImage) {
        FPreview = std::make_unique<ui::TfrmPreview>(this);
        FStatus = std::make_unique<ui::TfrmStatus>(this);
        OnShow = [this](ui::Form&) { FormShow(); };
        OnCloseQuery = [this](ui::Form&, bool&) { FormCloseQuery(); };
        OnClose = [this](ui::Form&, ui::CloseAction&) {
            FStatus->Hide();
            FPreview->Hide();
        };
        OnMessage(ui::kMsgPlacePreview, [this](const ui::Message&) { StartUp(); });
        OnMessage(ui::kMsgSectionChanged, [this](const ui::Message&) {
            if (!closing_ && !final_running_) PreCalculate(true);
        });
        OnMessage(Work::kMsgPlanesReady, [this](const ui::Message& m) { WaveletsReady(m); });
        OnMessage(Work::kMsgProgress, [this](const ui::Message& m) { Progress(m); });
        OnMessage(Work::kMsgProcessingDone, [this](const ui::Message& m) { ProcessingDone(m); });
        OnMessage(Work::kMsgTaskFailed, [this](const ui::Message& m) { TaskFailed(m); });
    }
    // The worker reads the containers and posts to the forms: it ends before any of them
    // goes.
    ~TMultiscaleDialog() override { ui::EndWorker(FWaveletThread); }

    // True when the image could not be read for want of memory; the dialog then closed
    // with Cancel at once.
    bool OutOfMemory() const { return out_of_memory_; }
    // True once the preview section's planes are ready (tests wait for it).
    bool LayersReady() const { return layers_ready_; }
    // True while a preview recombination runs.
    bool PreviewRunning() const { return preview_running_; }
    // True while the latest pre-calculation has not reported.
    bool Calculating() const { return calculating_; }

    // Enabled state of OK and of the dialog's adjustments (Cancel stays enabled).
    virtual void EnableAdjustments(bool enable) = 0;

    bool FUpdateNeeded = false;
    ui::Rect FImageSection;  // the section of the last pre-calculation
    bool FPreviewEnabled = false;
    std::unique_ptr<ui::TfrmPreview> FPreview;
    std::unique_ptr<ui::TfrmStatus> FStatus;
    std::unique_ptr<image::TDataContainerRGB> ImageContainer;
    // The preview section's container, and the whole image's container of the final run.
    std::unique_ptr<image::TDataContainerRGB> FData;
    std::unique_ptr<image::TDataContainerRGB> FFinalData;
    // Declared after the containers and windows it uses, so it ends before they go.
    std::unique_ptr<Worker> FWaveletThread;

    // The host image description.
    void* inData = nullptr;
    void* outData = nullptr;
    std::int32_t BPP = 0;
    std::int32_t PS_Width = 0;
    std::int32_t PS_Height = 0;
    std::int32_t PS_Stride = 0;
    std::int32_t OutStride = 0;
    bool ColorImage = false;

  protected:
    // The settings the next preview or final run uses, as the adjustments show them.
    virtual Settings SettingsForRun() = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;

    // Recombines the preview section with the adjustments; with its planes lost to a
    // failed task, builds them first (their arrival starts the preview).
    void StartPreview() {
        if (!FPreviewEnabled || closing_ || final_running_ || FWaveletThread == nullptr) return;
        if (!layers_ready_) {
            if (!calculating_) PreCalculate(true);
            return;
        }
        // A change during a running preview is taken up when its result arrives.
        if (preview_running_) return;
        FPreview->SetEnabled(false);
        preview_running_ = true;
        FWaveletThread->RequestProcessing(FData.get(), SettingsForRun(), true);
        FUpdateNeeded = false;
    }

    // A setting changed: recombine the preview, now or after the one running.
    void SettingChanged() {
        FUpdateNeeded = true;
        StartPreview();
    }

    // Pre-calculates the preview section (`preview`) or, for OK, the whole image.
    void PreCalculate(bool preview) {
        if (closing_ || FWaveletThread == nullptr) return;
        FPreview->SetEnabled(false);
        ui::PlaceStatusWindow(*this, *FStatus, "Pre-calculating...");
        progress_ = 0;
        FImageSection = FPreview->FImageSection;
        FPreviewEnabled = false;
        calculating_ = true;
        layers_ready_ = false;
        EnableAdjustments(false);
        if (preview) {
            latest_calculation_ = FWaveletThread->RequestCalculation(
                FData.get(), true, ImageContainer.get(), FImageSection.Left, FImageSection.Top);
            return;
        }
        // The preview container stays: a preview recombination may still be writing it.
        final_running_ = true;
        FFinalData = std::make_unique<image::TDataContainerRGB>(PS_Width, PS_Height);
        if (!FFinalData->IsValid()) {
            // The container has told the user; the failure handler makes the dialog usable.
            latest_calculation_ = 0;
            Post(Work::kMsgTaskFailed, 0, MessageTag(false, 0));
            return;
        }
        FFinalData->CopyAndConvertFromImage(inData, 0, 0, PS_Width - 1, PS_Height - 1, PS_Width,
                                            PS_Height, BPP, PS_Stride);
        latest_calculation_ = FWaveletThread->RequestCalculation(FFinalData.get(), false);
    }

  private:
    void FormShow() {
        BringToFront();
        ImageContainer = std::make_unique<image::TDataContainerRGB>(PS_Width, PS_Height);
        FData = std::make_unique<image::TDataContainerRGB>(PreviewSectionSize(PS_Width),
                                                           PreviewSectionSize(PS_Height));
        if (!ImageContainer->IsValid() || !FData->IsValid()) {
            // Nothing can be filtered: the entry point tells the host (memory full).
            out_of_memory_ = true;
            SetModalResult(ui::kModalResultCancel);
            return;
        }
        ImageContainer->CopyAndConvertFromImage(inData, 0, 0, PS_Width - 1, PS_Height - 1, PS_Width,
                                                PS_Height, BPP, PS_Stride);
        FWaveletThread = std::make_unique<Worker>();
        FPreviewEnabled = true;
        // Nothing can be adjusted before the first planes are ready.
        EnableAdjustments(false);

        FPreview->inData = inData;
        FPreview->PS_Width = PS_Width;
        FPreview->PS_Height = PS_Height;
        FPreview->Stride = PS_Stride;
        FPreview->ColorImage = ColorImage;
        try {
            FPreview->OriginalBitmap =
                image::CreateBitmapFromImage(inData, PS_Width, PS_Height, BPP, PS_Stride);
        } catch (const std::bad_alloc&) {
            // No display copy of a huge image: as above, the entry point tells the host.
            out_of_memory_ = true;
            SetModalResult(ui::kModalResultCancel);
            return;
        }
        FPreview->Show();
        Post(ui::kMsgPlacePreview);
    }

    // The rest of the start-up, once the dialog is on screen.
    void StartUp() {
        if (closing_ || FWaveletThread == nullptr) return;
        ui::PlacePreviewWindow(*this, *FPreview);
        PreCalculate(true);
        LoadSettings();
    }

    // Closing is always allowed. The worker is ended: a pre-calculation stops between
    // planes, a running recombination is waited for. Its late reports are ignored from
    // here.
    void FormCloseQuery() {
        closing_ = true;
        ui::EndWorker(FWaveletThread);
    }

    void StartFinal() {
        FPreview->SetEnabled(false);
        ui::PlaceStatusWindow(*this, *FStatus, "Working...");
        progress_ = 0;
        FWaveletThread->RequestProcessing(FFinalData.get(), SettingsForRun(), false);
        EnableAdjustments(false);
    }

    void WaveletsReady(const ui::Message& message) {
        if (closing_ || FWaveletThread == nullptr || !calculating_) return;
        // Only the latest pre-calculation counts: a newer one follows an older one's
        // report.
        if (TagCalculation(message.lparam) != latest_calculation_) return;
        calculating_ = false;
        EnableAdjustments(true);
        FPreviewEnabled = true;
        if (!TagPreview(message.lparam)) {
            StartFinal();
            return;
        }
        layers_ready_ = true;
        FUpdateNeeded = false;
        StartPreview();
    }

    // Progress: set to wParam when lParam >= 0, else wParam is added.
    void Progress(const ui::Message& message) {
        if (closing_) return;
        const auto amount = static_cast<std::int32_t>(message.wparam);
        progress_ = message.lparam >= 0 ? amount : std::min(progress_ + amount, 100);
        FStatus->SetProgress(progress_);
    }

    void ProcessingDone(const ui::Message& message) {
        if (closing_ || FWaveletThread == nullptr) return;
        if (TagPreview(message.lparam)) {
            preview_running_ = false;
            // A preview that ends after OK was pressed or after the section moved is of no
            // use any more; the pre-calculation that follows starts the next one.
            if (final_running_ || calculating_) return;
            FPreview->SetEnabled(true);
            FStatus->Hide();
            ShowWorkerPicture(*FWaveletThread, FImageSection, picture_, *FPreview);
            if (FUpdateNeeded) StartPreview();
            return;
        }
        if (!final_running_) return;
        FPreview->SetEnabled(true);
        FFinalData->CopyAndConvertToImage(outData, 0, 0, ImageContainer->Width() - 1,
                                          ImageContainer->Height() - 1, PS_Width, PS_Height, BPP,
                                          OutStride);
        ui::EndWorker(FWaveletThread);
        ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
        SetModalResult(ui::kModalResultOk);
    }

    // A failed task has freed the worker's planes: one clear message, and the dialog
    // usable again (a slider change builds the preview's planes anew, OK may be tried
    // again).
    void TaskFailed(const ui::Message& message) {
        if (closing_ || FWaveletThread == nullptr) return;
        const bool calculation = message.wparam == 0;
        // A pre-calculation that a newer one has replaced no longer matters.
        if (calculation && TagCalculation(message.lparam) != latest_calculation_) return;
        if (calculation) calculating_ = false;
        const bool final_run = !TagPreview(message.lparam);
        layers_ready_ = false;
        preview_running_ = false;
        if (final_run) {
            final_running_ = false;
            FFinalData.reset();
        }
        FStatus->Hide();
        FPreview->SetEnabled(true);
        if (!calculating_) {
            EnableAdjustments(true);
            FPreviewEnabled = true;
        }
        platform::ShowErrorMessage(final_run ? "There is not enough memory to process the whole "
                                               "image. The image has not been changed."
                                             : "There is not enough memory to calculate the "
                                               "preview. Move a slider to try again.");
    }

    bool out_of_memory_ = false;
    bool closing_ = false;
    bool final_running_ = false;  // from OK until the output is written or the run fails
    bool layers_ready_ = false;   // the worker holds the preview section's planes
    bool calculating_ = false;    // the latest pre-calculation has not reported yet
    bool preview_running_ = false;
    std::uint32_t latest_calculation_ = 0;
    std::int32_t progress_ = 0;
    image::Bitmap24 picture_;  // the worker's latest preview picture, swapped with it
};

}  // namespace corvex::tessel
