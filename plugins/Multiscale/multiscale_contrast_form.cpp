#include "plugins/Multiscale/multiscale_contrast_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "image/host_bitmap.h"
#include "platform/messages.h"
#include "plugins/tessel/preview_section.h"
#include "plugins/tessel/worker_preview.h"
#include "ui/dialog_support.h"
#include "ui/message_numbers.h"
#include "ui/settings.h"

namespace corvex::multiscale_contrast {
namespace {

constexpr const char* kBandKeys[] = {"D1G", "D2G", "D3G"};

std::int32_t SliderPosition(double value) { return ui::RoundToPosition(value, 0, 100); }

}  // namespace

TfrmPSMultiscaleContrast::TfrmPSMultiscaleContrast(const host::HostImage& image)
    : Form(nullptr, "frmPSMultiscaleContrast", "Corvex - Multiscale Contrast"),
      inData(image.inData),
      outData(image.outData),
      BPP(image.BPP),
      PS_Width(image.PS_Width),
      PS_Height(image.PS_Height),
      PS_Stride(image.Stride),
      OutStride(image.OutStride != 0 ? image.OutStride : image.Stride),
      ColorImage(image.ColorImage) {
    SetStyle(ui::FormStyle::kDialog);
    SetClientSize(286, 430);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    LayoutControls();

    btnGlobal.SetCaption("Global");
    btnShadows.SetCaption("Shadows");
    btnMidtones.SetCaption("Midtones");
    btnHighlights.SetCaption("Highlights");
    for (ui::SpeedButton* button : {&btnGlobal, &btnShadows, &btnMidtones, &btnHighlights}) {
        button->SetGroupIndex(1);
    }
    btnGlobal.SetDown(true);
    for (ui::TrackBar* track : {&trkD1G, &trkD2G, &trkD3G, &trkStrength}) {
        track->SetRange(0, 100);
        track->SetFrequency(5);
    }
    for (ui::TNumEdit* edit : {&edtD1G, &edtD2G, &edtD3G, &edtStrength}) {
        edit->SetAllowDec(true);
        edit->SetAllowNeg(true);
        edit->SetMinValue(0);
        edit->SetMaxValue(100);
        edit->SetIncrement(1);
        edit->SetFloatValue(0);
    }
    trkStrength.SetPosition(kDefaultStrength);
    edtStrength.SetFloatValue(kDefaultStrength);
    chkProtectEdges.SetChecked(true);

    btnCancel.SetCancel(true);
    FPreview = std::make_unique<ui::TfrmPreview>(this);
    FStatus = std::make_unique<ui::TfrmStatus>(this);
    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

// The worker reads the containers and posts to the forms: it ends before any of them goes.
TfrmPSMultiscaleContrast::~TfrmPSMultiscaleContrast() { ui::EndWorker(FWaveletThread); }

void TfrmPSMultiscaleContrast::LayoutControls() {
    grpSettings.SetBounds(8, 8, 270, 250);
    const std::array<ui::SpeedButton*, 4> buttons{&btnGlobal, &btnShadows, &btnMidtones,
                                                  &btnHighlights};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->SetBounds(10 + 63 * static_cast<std::int32_t>(i), 20, 61, 24);
    }
    const std::array<ui::Label*, 3> labels{&lblVerySmallDetail, &lblMediumDetail,
                                           &lblVeryLargeDetail};
    const std::array<ui::TrackBar*, 3> tracks{&trkD1G, &trkD2G, &trkD3G};
    const std::array<ui::TNumEdit*, 3> edits{&edtD1G, &edtD2G, &edtD3G};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::int32_t top = 52 + 56 * static_cast<std::int32_t>(i);
        labels[i]->SetBounds(12, top, 180, 16);
        tracks[i]->SetBounds(6, top + 16, 190, 32);
        edits[i]->SetBounds(204, top + 20, 52, 21);
    }
    btnReset.SetBounds(12, 216, 244, 25);
    grpOptions.SetBounds(8, 266, 270, 118);
    Label1.SetBounds(12, 20, 180, 16);
    trkStrength.SetBounds(6, 36, 190, 32);
    edtStrength.SetBounds(204, 40, 52, 21);
    chkProtectEdges.SetBounds(12, 84, 180, 20);
    btnOK.SetBounds(122, 394, 75, 27);
    btnCancel.SetBounds(203, 394, 75, 27);
}

void TfrmPSMultiscaleContrast::InstallHandlers() {
    for (ui::TTrackEditPair* pair : {&pairD1G, &pairD2G, &pairD3G, &pairStrength}) {
        pair->OnBarValueShown = [this] { SettingChanged(); };
    }
    chkProtectEdges.OnClick = [this](ui::Widget&) { SettingChanged(); };
    for (ui::SpeedButton* button : {&btnGlobal, &btnShadows, &btnMidtones, &btnHighlights}) {
        button->OnClick = [this](ui::Widget&) { LoadRangeToSliders(); };
    }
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
    OnMessage(ui::kMsgSectionChanged, [this](const ui::Message&) {
        if (!closing_ && !final_running_) PreCalculate(true);
    });
    OnMessage(kMsgWaveletsReady, [this](const ui::Message& m) { WaveletsReady(m); });
    OnMessage(kMsgProgress, [this](const ui::Message& m) { Progress(m); });
    OnMessage(kMsgProcessingDone, [this](const ui::Message& m) { ProcessingDone(m); });
    OnMessage(kMsgWaveletsFailed, [this](const ui::Message& m) { TaskFailed(m); });
}

void TfrmPSMultiscaleContrast::FormShow() {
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
    FWaveletThread = std::make_unique<TPSMultiscaleThread>();
    FPreviewEnabled = true;
    // Nothing can be adjusted before the first planes are ready.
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
void TfrmPSMultiscaleContrast::StartUp() {
    if (closing_ || FWaveletThread == nullptr) return;
    ui::PlacePreviewWindow(*this, *FPreview);
    PreCalculate(true);
    LoadSettings();
}

// Closing is always allowed. The worker is ended: a pre-calculation stops between bands, a
// running recombination is waited for. Its late reports are ignored from here.
void TfrmPSMultiscaleContrast::FormCloseQuery() {
    closing_ = true;
    ui::EndWorker(FWaveletThread);
}

void TfrmPSMultiscaleContrast::EnableAdjustments(bool enable) {
    btnOK.SetEnabled(enable);
    ui::EnableControlsIn(grpSettings, enable);
    ui::EnableControlsIn(grpOptions, enable);
}

TProcessingRange TfrmPSMultiscaleContrast::SelectedRange() const {
    if (btnShadows.Down()) return TProcessingRange::PR_SHADOWS;
    if (btnMidtones.Down()) return TProcessingRange::PR_MIDTONES;
    if (btnHighlights.Down()) return TProcessingRange::PR_HIGHLIGHTS;
    return TProcessingRange::PR_GLOBAL;
}

void TfrmPSMultiscaleContrast::StoreSliderValues() {
    FType.Adjust = SelectedRange();
    StoreBandValues(FType, FType.Adjust, static_cast<float>(edtD1G.FloatValue()),
                    static_cast<float>(edtD2G.FloatValue()),
                    static_cast<float>(edtD3G.FloatValue()));
}

void TfrmPSMultiscaleContrast::LoadRangeToSliders() {
    std::array<float, 3> values{FType.D1G, FType.D2G, FType.D3G};
    switch (SelectedRange()) {
        case TProcessingRange::PR_SHADOWS:
            values = {FType.D1S, FType.D2S, FType.D3S};
            break;
        case TProcessingRange::PR_MIDTONES:
            values = {FType.D1M, FType.D2M, FType.D3M};
            break;
        case TProcessingRange::PR_HIGHLIGHTS:
            values = {FType.D1H, FType.D2H, FType.D3H};
            break;
        case TProcessingRange::PR_GLOBAL:
            break;
    }
    FType.Adjust = SelectedRange();
    const bool enabled = FPreviewEnabled;
    FPreviewEnabled = false;
    pairD1G.SetPosition(SliderPosition(values[0]));
    pairD2G.SetPosition(SliderPosition(values[1]));
    pairD3G.SetPosition(SliderPosition(values[2]));
    FPreviewEnabled = enabled;
}

TMultiscaleContrastSettings TfrmPSMultiscaleContrast::AdjustmentSettings() const {
    TMultiscaleContrastSettings settings;
    settings.Type = FType;
    settings.Strength = static_cast<float>(edtStrength.FloatValue());
    settings.ProtectEdges = chkProtectEdges.Checked();
    return settings;
}

void TfrmPSMultiscaleContrast::SettingChanged() {
    FUpdateNeeded = true;
    StartPreview();
}

void TfrmPSMultiscaleContrast::PreCalculate(bool preview) {
    if (closing_ || FWaveletThread == nullptr) return;
    FPreview->SetEnabled(false);
    ui::PlaceStatusWindow(*this, *FStatus, "Pre-calculating...");
    progress_ = 0;
    FImageSection = FPreview->FImageSection;
    FPreviewEnabled = false;
    calculating_ = true;
    layers_ready_ = false;
    if (preview) {
        latest_calculation_ = FWaveletThread->RequestCalculation(
            FData.get(), true, ImageContainer.get(), FImageSection.Left, FImageSection.Top);
    } else {
        // The preview container stays: a preview recombination may still be reading it.
        final_running_ = true;
        FFinalData = std::make_unique<image::TDataContainerRGB>(PS_Width, PS_Height);
        if (!FFinalData->IsValid()) {
            // The container has told the user; the failure handler makes the dialog usable.
            latest_calculation_ = 0;
            Post(kMsgWaveletsFailed, 0, MessageTag(false, 0));
        } else {
            FFinalData->CopyAndConvertFromImage(inData, 0, 0, PS_Width - 1, PS_Height - 1, PS_Width,
                                                PS_Height, BPP, PS_Stride);
            latest_calculation_ = FWaveletThread->RequestCalculation(FFinalData.get(), false);
        }
    }
    EnableAdjustments(false);
}

void TfrmPSMultiscaleContrast::StartPreview() {
    if (!FPreviewEnabled || closing_ || final_running_ || FWaveletThread == nullptr) return;
    // Planes lost to a failed task are built again first; their arrival starts the preview.
    if (!layers_ready_) {
        if (!calculating_) PreCalculate(true);
        return;
    }
    // A change during a running preview is taken up when its result arrives.
    if (preview_running_) return;
    FPreview->SetEnabled(false);
    StoreSliderValues();
    preview_running_ = true;
    FWaveletThread->RequestProcessing(FData.get(), AdjustmentSettings(), true);
    FUpdateNeeded = false;
}

void TfrmPSMultiscaleContrast::StartFinal() {
    FPreview->SetEnabled(false);
    ui::PlaceStatusWindow(*this, *FStatus, "Working...");
    progress_ = 0;
    StoreSliderValues();
    FWaveletThread->RequestProcessing(FFinalData.get(), AdjustmentSettings(), false);
    EnableAdjustments(false);
}

void TfrmPSMultiscaleContrast::WaveletsReady(const ui::Message& message) {
    if (closing_ || FWaveletThread == nullptr) return;
    // Only the latest pre-calculation counts.
    if (TagCalculation(message.lparam) != latest_calculation_) return;
    const bool preview = TagPreview(message.lparam);
    calculating_ = false;
    if (preview) layers_ready_ = true;
    EnableAdjustments(true);
    FPreviewEnabled = true;
    if (preview) {
        preview_running_ = false;
        StartPreview();
    } else {
        StartFinal();
    }
}

void TfrmPSMultiscaleContrast::Progress(const ui::Message& message) {
    if (closing_) return;
    const auto amount = static_cast<std::int32_t>(message.wparam);
    progress_ = message.lparam >= 0 ? amount : std::min(progress_ + amount, 100);
    FStatus->SetProgress(progress_);
}

void TfrmPSMultiscaleContrast::ProcessingDone(const ui::Message& message) {
    if (closing_ || FWaveletThread == nullptr) return;
    if (TagPreview(message.lparam)) {
        preview_running_ = false;
        // A preview that ends after OK was pressed is of no use any more; the preview
        // window stays disabled while the whole image is processed.
        if (final_running_) return;
        FPreview->SetEnabled(true);
        ShowPreviewPicture();
        if (FUpdateNeeded) StartPreview();
        if (!calculating_) FStatus->Hide();
        return;
    }
    FPreview->SetEnabled(true);
    FFinalData->CopyAndConvertToImage(outData, 0, 0, ImageContainer->Width() - 1,
                                      ImageContainer->Height() - 1, PS_Width, PS_Height, BPP,
                                      OutStride);
    ui::EndWorker(FWaveletThread);
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    SetModalResult(ui::kModalResultOk);
}

void TfrmPSMultiscaleContrast::ShowPreviewPicture() {
    tessel::ShowWorkerPicture(*FWaveletThread, FImageSection, picture_, *FPreview);
}

// A failed task: one clear message, and the dialog usable again (a slider change builds
// the preview's planes anew, OK may be tried again).
void TfrmPSMultiscaleContrast::TaskFailed(const ui::Message& message) {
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

// The nine range values back to 0 (the global ones stay until a slider change in global
// mode), the sliders to 0 and the strength to 50; each moved track bar starts a preview,
// which stores the zeros into the selected range.
void TfrmPSMultiscaleContrast::ResetAdjustments() {
    FType.D1S = FType.D2S = FType.D3S = 0.0f;
    FType.D1M = FType.D2M = FType.D3M = 0.0f;
    FType.D1H = FType.D2H = FType.D3H = 0.0f;
    const bool enabled = FPreviewEnabled;
    FPreviewEnabled = false;
    pairD1G.SetPosition(0);
    pairD2G.SetPosition(0);
    pairD3G.SetPosition(0);
    pairStrength.SetPosition(kDefaultStrength);
    FPreviewEnabled = enabled;
    // One preview for all four, also when no position moved but an edit held a fraction.
    SettingChanged();
}

void TfrmPSMultiscaleContrast::LoadSettings() {
    FPreviewEnabled = false;
    try {
        const ui::SettingsSection section(kSettingsSection);
        FType.D1G = static_cast<float>(section.ReadFloat(kBandKeys[0], 0.0));
        FType.D2G = static_cast<float>(section.ReadFloat(kBandKeys[1], 0.0));
        FType.D3G = static_cast<float>(section.ReadFloat(kBandKeys[2], 0.0));
        pairD1G.SetPosition(SliderPosition(FType.D1G));
        pairD2G.SetPosition(SliderPosition(FType.D2G));
        pairD3G.SetPosition(SliderPosition(FType.D3G));
        pairStrength.SetPosition(
            std::clamp(section.ReadInteger("Strength", kDefaultStrength), 0, 100));
        chkProtectEdges.SetChecked(section.ReadBool("ProtectEdges", true));
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    FPreviewEnabled = true;
}

void TfrmPSMultiscaleContrast::SaveSettings() {
    ui::SettingsSection section(kSettingsSection);
    section.WriteFloat(kBandKeys[0], FType.D1G);
    section.WriteFloat(kBandKeys[1], FType.D2G);
    section.WriteFloat(kBandKeys[2], FType.D3G);
    section.WriteInteger("Strength", trkStrength.Position());
    section.WriteBool("ProtectEdges", chkProtectEdges.Checked());
}

}  // namespace corvex::multiscale_contrast
