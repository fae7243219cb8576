#include "plugins/Denoise/dct_denoise_form.h"

#include <utility>

#include "host/plugin_entry.h"
#include "plugins/Denoise/denoise_host.h"
#include "ui/dialog_support.h"
#include "ui/settings_binding.h"

namespace corvex::denoise {

TfrmDCTDenoise::TfrmDCTDenoise(const host::HostImage& image)
    : TJobDialog("frmDCTDenoise", "Corvex - Denoise") {
    SetHostImage(image);
    CreateControls();
    OnShow = [this](Form&) { FormShow(); };
    OnCloseQuery = [this](Form&, bool&) { StopJobForClosing(); };
    OnMessage(kMsgProgress, [this](const ui::Message& m) { FStatus->SetProgress(m.WParamInt()); });
    OnMessage(kMsgPreviewDone, [this](const ui::Message&) { PreviewDone(); });
    OnMessage(kMsgImageDone, [this](const ui::Message&) { ImageDone(); });
}

// The worker reads ImageContainer and posts to the forms: it ends before either goes.
TfrmDCTDenoise::~TfrmDCTDenoise() { ui::EndWorker(FDenoiseThread); }

void TfrmDCTDenoise::CreateControls() {
    SetStyle(ui::FormStyle::kDialog);
    SetPosition(ui::FormPosition::kScreenCenter);
    SetClientSize(336, 184);

    grpSettings.SetBounds(8, 8, 320, 130);
    lblStdDev.SetBounds(12, 22, 200, 16);
    trkLumaSigma.SetBounds(6, 40, 232, 30);
    edtSigma.SetBounds(246, 42, 62, 23);
    Label1.SetBounds(12, 76, 200, 16);
    trkChromaSigma.SetBounds(6, 94, 232, 30);
    edtChromaSigma.SetBounds(246, 96, 62, 23);

    ui::ApplyRanges(ui::SettingOf(kDenoiseSettings, kLumSigmaKey), FLumaPair);
    ui::ApplyRanges(ui::SettingOf(kDenoiseSettings, kChrSigmaKey), FChromaPair);
    for (ui::TrackBar* track : {&trkLumaSigma, &trkChromaSigma}) track->SetFrequency(5);
    for (ui::TNumEdit* edit : {&edtSigma, &edtChromaSigma}) {
        edit->SetIncrement(1);
        edit->SetAllowDec(true);
        edit->SetAllowNeg(true);
        edit->SetFloatValue(kDefaultSigma);
    }
    FLumaPair.SetPosition(kDefaultSigma);
    FChromaPair.SetPosition(kDefaultSigma);

    btnPreview.SetBounds(8, 148, 90, 28);
    btnOK.SetBounds(142, 148, 90, 28);
    btnCancel.SetBounds(238, 148, 90, 28);
    btnCancel.SetCancel(true);

    btnPreview.OnClick = [this](ui::Widget&) { StartJob(true); };
    btnOK.OnClick = [this](ui::Widget&) { StartJob(false); };
    btnCancel.OnClick = [this](ui::Widget&) { SetModalResult(ui::kModalResultCancel); };
}

void TfrmDCTDenoise::FormShow() {
    // Nothing can be filtered without the image: RunModal hands the failure to the entry
    // point (memory full).
    if (!PrepareOrClose([this] { ImageContainer = ContainerFromHost(Image()); })) return;
    if (!ShowPreviewWindow()) return;
    LoadSettings();
}

std::array<ui::SettingControl, 2> TfrmDCTDenoise::SettingControls() {
    return {{{.key = kLumSigmaKey, .pair = &FLumaPair},
             {.key = kChrSigmaKey, .pair = &FChromaPair}}};
}

void TfrmDCTDenoise::LoadSettings() {
    ui::LoadSettingsTable(kSettingsSection, kDenoiseSettings, SettingControls());
}

void TfrmDCTDenoise::SaveSettings() {
    ui::SaveSettingsTable(kSettingsSection, kDenoiseSettings, SettingControls());
}

void TfrmDCTDenoise::EnableControls(bool enable) {
    btnOK.SetEnabled(enable);
    btnPreview.SetEnabled(enable);
    ui::EnableControlsIn(grpSettings, enable);
}

std::string TfrmDCTDenoise::JobFailureMessage(const std::string&) const {
    return host::kOutOfMemoryMessage;
}

void TfrmDCTDenoise::StartJob(bool preview) {
    if (Running() || ImageContainer == nullptr) return;
    // Read the edits first: text that is not a number throws here, the event loop shows
    // the conversion error, and the dialog simply stays idle.
    const DenoiseSettings settings =
        SettingsFromEditValues(edtSigma.FloatValue(), edtChromaSigma.FloatValue());
    if (preview) FImageSection = FPreview->FImageSection;

    auto job = std::make_unique<TDCTDenoiseThread>();
    job->FPreview = preview;
    job->FSource = ImageContainer.get();
    job->FSigma = settings.Sigma;
    job->FChromaSigma = settings.ChromaSigma;
    if (preview) job->FPreviewArea = FImageSection;
    job->FPatchSize = kPatchSize;
    BeginJob(std::move(job), "Working...");
}

void TfrmDCTDenoise::PreviewDone() {
    const std::unique_ptr<TDCTDenoiseThread> job = FinishJob();
    if (job == nullptr || !job->FCompleted) return;
    // When the section was moved while the job ran, the result belongs to the old section:
    // the preview keeps showing the new one unprocessed until Preview is pressed again.
    if (!(FPreview->FImageSection == FImageSection)) return;
    FPreview->FAfterBMP = std::move(job->FPreviewBitmap);
    FPreview->UpdateProcessedImage();
}

void TfrmDCTDenoise::ImageDone() {
    const std::unique_ptr<TDCTDenoiseThread> job = FinishJob();
    if (job == nullptr || !job->FCompleted) return;
    WriteContainerToHost(*ImageContainer, Image());
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    SetModalResult(ui::kModalResultOk);
}

}  // namespace corvex::denoise
