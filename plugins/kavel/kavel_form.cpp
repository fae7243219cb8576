#include "plugins/kavel/kavel_form.h"

#include <algorithm>

#include "image/host_bitmap.h"
#include "platform/messages.h"
#include "plugins/tessel/preview_section.h"
#include "plugins/tessel/worker_preview.h"
#include "ui/dialog_support.h"
#include "ui/message_numbers.h"
#include "ui/settings.h"

namespace corvex::kavel {
namespace {

constexpr const char* kLayerKeys[kLayerCount] = {"Layer1", "Layer2", "Layer3", "Layer4",
                                                  "Layer5"};

}  // namespace

TfrmPSKavel::TfrmPSKavel(const host::HostImage& image)
    : Form(nullptr, "frmPSKavel", "Corvex - Wavelet Sharpen"),
      inData(image.inData),
      outData(image.outData),
      BPP(image.BPP),
      PS_Width(image.PS_Width),
      PS_Height(image.PS_Height),
      PS_Stride(image.Stride),
      OutStride(image.OutStride != 0 ? image.OutStride : image.Stride),
      ColorImage(image.ColorImage) {
    SetStyle(ui::FormStyle::kDialog);
    SetClientSize(281, 406);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    LayoutControls();
    for (ui::TTrackEditPair* pair : Layers()) {
        pair->Track().SetRange(0, 100);
        pair->Track().SetFrequency(5);
        ui::TNumEdit& edit = pair->Edit();
        edit.SetAllowDec(true);
        edit.SetAllowNeg(true);
        edit.SetMinValue(0);
        edit.SetMaxValue(100);
        edit.SetIncrement(1);
        edit.SetFloatValue(0);
    }
    chkSuppressHalos.SetChecked(true);
    btnCancel.SetCancel(true);
    FPreview = std::make_unique<ui::TfrmPreview>(this);
    FStatus = std::make_unique<ui::TfrmStatus>(this);
    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

// The worker reads the containers and posts to the forms: it ends before any of them goes.
TfrmPSKavel::~TfrmPSKavel() { ui::EndWorker(FWaveletThread); }

void TfrmPSKavel::LayoutControls() {
    grpSettings.SetBounds(8, 8, 265, 355);
    const std::array<ui::Label*, kLayerCount> labels{&lblVerySmallDetail, &lblSmallDetail,
                                                     &lblMediumDetail, &lblLargeDetail,
                                                     &lblVeryLargeDetail};
    const auto layers = Layers();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::int32_t top = 20 + 56 * static_cast<std::int32_t>(i);
        labels[i]->SetBounds(12, top, 180, 16);
        layers[i]->Track().SetBounds(6, top + 16, 190, 32);
        layers[i]->Edit().SetBounds(202, top + 20, 52, 21);
    }
    chkSuppressHalos.SetBounds(12, 298, 180, 20);
    btnReset.SetBounds(12, 322, 242, 25);
    btnOK.SetBounds(117, 371, 75, 27);
    btnCancel.SetBounds(198, 371, 75, 27);
}

void TfrmPSKavel::InstallHandlers() {
    for (ui::TTrackEditPair* pair : Layers()) {
        pair->OnBarValueShown = [this] {
            FUpdateNeeded = true;
            StartPreview();
        };
    }
    chkSuppressHalos.OnClick = [this](ui::Widget&) { StartPreview(); };
    btnReset.OnClick = [this](ui::Widget&) { ResetAdjustments(); };
    btnOK.OnClick = [this](ui::Widget&) { PreCalculate(false); };
    btnCancel.OnClick = [this](ui::Widget&) { SetModalResult(ui::kModalResultCancel); };

    OnShow = [this](ui::Form&) { FormShow(); };
    OnCloseQuery = [this](ui::Form&, bool&) { FormCloseQuery(); };
    OnClose = [this](ui::Form&, ui::CloseAction&) {
        FStatus->Hide();
        FPreview->Hide();
    };
    OnMessage(ui::kMsgPlacePreview, [this](const ui::Message&) { StartUp(); });
    OnMessage(ui::kMsgSectionChanged, [this](const ui::Message&) { SectionChanged(); });
    OnMessage(kMsgWaveletsReady, [this](const ui::Message& m) { WaveletsReady(m); });
    OnMessage(kMsgProgress, [this](const ui::Message& m) { Progress(m); });
    OnMessage(kMsgProcessingDone, [this](const ui::Message& m) { ProcessingDone(m); });
    OnMessage(kMsgWaveletsFailed, [this](const ui::Message& m) { TaskFailed(m); });
}

void TfrmPSKavel::FormShow() {
    BringToFront();
    ImageContainer = std::make_unique<image::TDataContainerRGB>(PS_Width, PS_Height);
    FData = std::make_unique<image::TDataContainerRGB>(tessel::PreviewSectionSize(PS_Width),
                                                       tessel::PreviewSectionSize(PS_Height));
    if (!ImageContainer->IsValid() || !FData->IsValid()) {
        // Nothing can be filtered: the entry point tells the host (memory full).
        out_of_memory_ = true;
        SetModalResult(ui::kModalResultCancel);
        return;
    }
    ImageContainer->CopyAndConvertFromImage(inData, 0, 0, PS_Width - 1, PS_Height - 1, PS_Width,
                                            PS_Height, BPP, PS_Stride);
    FWaveletThread = std::make_unique<TPSKavelThread>();
    FPreviewEnabled = true;
    // Nothing can be adjusted before the first levels are ready.
    EnableAdjustments(false);

    FPreview->inData = inData;
    FPreview->PS_Width = PS_Width;
    FPreview->PS_Height = PS_Height;
    FPreview->Stride = PS_Stride;
    FPreview->ColorImage = ColorImage;
    FPreview->OriginalBitmap =
        image::CreateBitmapFromImage(inData, PS_Width, PS_Height, BPP, PS_Stride);
    FPreview->Show();
    Post(ui::kMsgPlacePreview);
}

// The rest of the start-up, once the dialog is on screen.
void TfrmPSKavel::StartUp() {
    if (closing_ || FWaveletThread == nullptr) return;
    ui::PlacePreviewWindow(*this, *FPreview);
    PreCalculate(true);
    LoadSettings();
}

// Closing is always allowed. The worker is ended: a pre-calculation stops between levels, a
// running recombination is waited for. Its late reports are ignored from here.
void TfrmPSKavel::FormCloseQuery() {
    closing_ = true;
    ui::EndWorker(FWaveletThread);
}

void TfrmPSKavel::EnableAdjustments(bool enable) {
    btnOK.SetEnabled(enable);
    ui::EnableControlsIn(grpSettings, enable);
}

KavelSettings TfrmPSKavel::AdjustmentSettings() const {
    const std::array<double, kLayerCount> details{
        edtVerySmallDetail.FloatValue(), edtSmallDetail.FloatValue(),
        edtMediumDetail.FloatValue(), edtLargeDetail.FloatValue(),
        edtVeryLargeDetail.FloatValue()};
    return SettingsFromAdjustments(details, chkSuppressHalos.Checked());
}

// The worker copies the section into FData at the start of the pre-calculation, after any
// task already running: a section moved while the worker uses FData is taken up as soon as
// that task ends, and the preview always ends up showing the section the window frames.
void TfrmPSKavel::SectionChanged() {
    if (closing_ || final_running_ || FWaveletThread == nullptr) return;
    PreCalculate(true);
}

void TfrmPSKavel::PreCalculate(bool preview) {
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
        Post(kMsgWaveletsFailed, 0, MessageTag(false, 0));
        return;
    }
    FFinalData->CopyAndConvertFromImage(inData, 0, 0, PS_Width - 1, PS_Height - 1, PS_Width,
                                        PS_Height, BPP, PS_Stride);
    latest_calculation_ = FWaveletThread->RequestCalculation(FFinalData.get(), false);
}

void TfrmPSKavel::StartPreview() {
    if (!FPreviewEnabled || closing_ || final_running_ || FWaveletThread == nullptr) return;
    // Levels lost to a failed pre-calculation are built again first; their arrival starts
    // the preview.
    if (!layers_ready_) {
        if (!calculating_) PreCalculate(true);
        return;
    }
    // A change during a running preview is taken up when its result arrives.
    if (preview_running_) return;
    FPreview->SetEnabled(false);
    preview_running_ = true;
    FWaveletThread->RequestProcessing(FData.get(), AdjustmentSettings(), true);
    FUpdateNeeded = false;
}

void TfrmPSKavel::StartFinal() {
    FPreview->SetEnabled(false);
    ui::PlaceStatusWindow(*this, *FStatus, "Working...");
    progress_ = 0;
    FWaveletThread->RequestProcessing(FFinalData.get(), AdjustmentSettings(), false);
    EnableAdjustments(false);
}

void TfrmPSKavel::WaveletsReady(const ui::Message& message) {
    if (closing_ || FWaveletThread == nullptr || !calculating_) return;
    // Only the latest pre-calculation counts: a newer one follows an older one's report.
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

void TfrmPSKavel::Progress(const ui::Message& message) {
    if (closing_) return;
    const auto amount = static_cast<std::int32_t>(message.wparam);
    progress_ = message.lparam >= 0 ? amount : std::min(progress_ + amount, 100);
    FStatus->SetProgress(progress_);
}

void TfrmPSKavel::ProcessingDone(const ui::Message& message) {
    if (closing_ || FWaveletThread == nullptr) return;
    if (TagPreview(message.lparam)) {
        preview_running_ = false;
        // A preview that ends after OK was pressed or after the section moved is of no use
        // any more; the pre-calculation that follows starts the next one.
        if (final_running_ || calculating_) return;
        FPreview->SetEnabled(true);
        FStatus->Hide();
        tessel::ShowWorkerPicture(*FWaveletThread, FImageSection, picture_, *FPreview);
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

// A failed task has freed the worker's planes: one clear message, and the dialog usable
// again (a slider change builds the preview's levels anew, OK may be tried again).
void TfrmPSKavel::TaskFailed(const ui::Message& message) {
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

// All five sliders to 0; "Suppress halos" stays as it is. One preview for all five, also
// when no position moved but an edit held a fraction.
void TfrmPSKavel::ResetAdjustments() {
    const bool enabled = FPreviewEnabled;
    FPreviewEnabled = false;
    for (ui::TTrackEditPair* pair : Layers()) pair->SetPosition(0);
    FPreviewEnabled = enabled;
    FUpdateNeeded = true;
    StartPreview();
}

void TfrmPSKavel::LoadSettings() {
    const bool enabled = FPreviewEnabled;
    FPreviewEnabled = false;
    try {
        const ui::SettingsSection section(kSettingsSection);
        const auto layers = Layers();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            layers[i]->SetPosition(std::clamp(section.ReadInteger(kLayerKeys[i], 0), 0, 100));
        }
        chkSuppressHalos.SetChecked(section.ReadBool("SuppressHalos", false));
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    FPreviewEnabled = enabled;
}

void TfrmPSKavel::SaveSettings() {
    ui::SettingsSection section(kSettingsSection);
    const auto layers = Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        section.WriteInteger(kLayerKeys[i], layers[i]->Position());
    }
    section.WriteBool("SuppressHalos", chkSuppressHalos.Checked());
}

}  // namespace corvex::kavel
