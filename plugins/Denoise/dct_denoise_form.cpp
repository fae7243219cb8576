#include "plugins/Denoise/dct_denoise_form.h"

#include <cmath>
#include <new>
#include <utility>

#include "host/plugin_entry.h"
#include "image/host_bitmap.h"
#include "platform/messages.h"
#include "plugins/Denoise/denoise_host.h"
#include "ui/dialog_support.h"
#include "ui/message_numbers.h"
#include "ui/settings.h"

namespace corvex::denoise {

TfrmDCTDenoise::TfrmDCTDenoise(const host::HostImage& image)
    : Form(nullptr, "frmDCTDenoise", "Corvex - Denoise"),
      inData(image.inData),
      outData(image.outData),
      BPP(image.BPP),
      PS_Width(image.PS_Width),
      PS_Height(image.PS_Height),
      Stride(image.Stride),
      OutStride(image.OutStride != 0 ? image.OutStride : image.Stride),
      ColorImage(image.ColorImage) {
    CreateControls();
    FPreview = std::make_unique<ui::TfrmPreview>(this);
    FStatus = std::make_unique<ui::TfrmStatus>(this);

    OnShow = [this](Form&) { FormShow(); };
    OnCloseQuery = [this](Form&, bool&) { FormCloseQuery(); };
    OnClose = [this](Form&, ui::CloseAction&) {
        FPreview->Hide();
        FStatus->Hide();
    };
    OnMessage(ui::kMsgPlacePreview,
              [this](const ui::Message&) { ui::PlacePreviewWindow(*this, *FPreview); });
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

    for (ui::TrackBar* track : {&trkLumaSigma, &trkChromaSigma}) {
        track->SetRange(0, 100);
        track->SetFrequency(5);
    }
    for (ui::TNumEdit* edit : {&edtSigma, &edtChromaSigma}) {
        edit->SetMinValue(0);
        edit->SetMaxValue(255);
        edit->SetIncrement(1);
        edit->SetAllowDec(true);
        edit->SetAllowNeg(true);
        edit->SetFloatValue(kDefaultSigma);
    }
    // Setting the positions here raises the change events before they are connected: the
    // edits were given the same values above.
    trkLumaSigma.SetPosition(kDefaultSigma);
    trkChromaSigma.SetPosition(kDefaultSigma);

    btnPreview.SetBounds(8, 148, 90, 28);
    btnOK.SetBounds(142, 148, 90, 28);
    btnCancel.SetBounds(238, 148, 90, 28);
    btnCancel.SetCancel(true);

    trkLumaSigma.OnChange = [this](ui::Widget&) {
        edtSigma.SetFloatValue(trkLumaSigma.Position());
    };
    trkChromaSigma.OnChange = [this](ui::Widget&) {
        edtChromaSigma.SetFloatValue(trkChromaSigma.Position());
    };
    edtSigma.OnUpdated = [this](ui::Widget&) { EditUpdated(edtSigma, trkLumaSigma); };
    edtChromaSigma.OnUpdated = [this](ui::Widget&) { EditUpdated(edtChromaSigma, trkChromaSigma); };
    btnPreview.OnClick = [this](ui::Widget&) { StartJob(true); };
    btnOK.OnClick = [this](ui::Widget&) { StartJob(false); };
    btnCancel.OnClick = [this](ui::Widget&) { SetModalResult(ui::kModalResultCancel); };
}

void TfrmDCTDenoise::EditUpdated(ui::TNumEdit& edit, ui::TrackBar& track) {
    // The slider takes the nearest position it has (0 to 100), and its change event writes
    // that position into the edit; the edit then gets the committed value back, because a
    // job uses the edit's value (up to 255) while the slider and the saved setting stop at
    // 100.
    const double value = edit.FloatValue();
    track.SetPosition(static_cast<std::int32_t>(std::nearbyint(value)));
    edit.SetFloatValue(value);
}

host::HostImage TfrmDCTDenoise::HostImage() const {
    host::HostImage image;
    image.inData = inData;
    image.outData = outData;
    image.BPP = BPP;
    image.PS_Width = PS_Width;
    image.PS_Height = PS_Height;
    image.Stride = Stride;
    image.OutStride = OutStride;
    image.ColorImage = ColorImage;
    return image;
}

void TfrmDCTDenoise::FormShow() {
    try {
        ImageContainer = ContainerFromHost(HostImage());
    } catch (const std::bad_alloc&) {
        // Nothing can be filtered: the entry point tells the host (memory full).
        out_of_memory_ = true;
        SetModalResult(ui::kModalResultCancel);
        return;
    }
    FPreview->inData = inData;
    FPreview->PS_Width = PS_Width;
    FPreview->PS_Height = PS_Height;
    FPreview->Stride = Stride;
    FPreview->ColorImage = ColorImage;
    FPreview->OriginalBitmap =
        image::CreateBitmapFromImage(inData, PS_Width, PS_Height, BPP, Stride);
    FPreview->Show();
    Post(ui::kMsgPlacePreview);
    LoadSettings();
}

void TfrmDCTDenoise::FormCloseQuery() {
    if (FDenoiseThread != nullptr) {
        ui::EndWorker(FDenoiseThread);
        btnOK.SetEnabled(true);
    }
}

void TfrmDCTDenoise::LoadSettings() {
    const ui::SettingsSection section(kSettingsSection);
    trkLumaSigma.SetPosition(section.ReadInteger(kLumSigmaKey, kDefaultSigma));
    trkChromaSigma.SetPosition(section.ReadInteger(kChrSigmaKey, kDefaultSigma));
}

void TfrmDCTDenoise::SaveSettings() {
    ui::SettingsSection section(kSettingsSection);
    section.WriteInteger(kLumSigmaKey, trkLumaSigma.Position());
    section.WriteInteger(kChrSigmaKey, trkChromaSigma.Position());
}

void TfrmDCTDenoise::EnableSettings(bool on) {
    btnOK.SetEnabled(on);
    btnPreview.SetEnabled(on);
    ui::EnableControlsIn(grpSettings, on);
}

void TfrmDCTDenoise::StartJob(bool preview) {
    if (FDenoiseThread != nullptr || ImageContainer == nullptr) return;
    // Read the edits first: text that is not a number throws here, the event loop shows
    // the conversion error, and the dialog simply stays idle.
    const DenoiseSettings settings =
        SettingsFromEditValues(edtSigma.FloatValue(), edtChromaSigma.FloatValue());

    ui::PlaceStatusWindow(*this, *FStatus, "Working...");
    if (preview) FImageSection = FPreview->FImageSection;
    EnableSettings(false);

    FDenoiseThread = std::make_unique<TDCTDenoiseThread>();
    FDenoiseThread->FPreview = preview;
    FDenoiseThread->FSource = ImageContainer.get();
    FDenoiseThread->FSigma = settings.Sigma;
    FDenoiseThread->FChromaSigma = settings.ChromaSigma;
    if (preview) {
        FDenoiseThread->FPreviewArea = {FImageSection.Left, FImageSection.Top, FImageSection.Right,
                                        FImageSection.Bottom};
    }
    FDenoiseThread->FPatchSize = kPatchSize;
    FDenoiseThread->Start();
}

bool TfrmDCTDenoise::EndJob(image::Bitmap24* preview_bitmap) {
    // A done message from a worker already ended (the dialog is closing) is ignored.
    if (FDenoiseThread == nullptr) return false;
    EnableSettings(true);
    FDenoiseThread->EndAndWait();  // the thread has ended: its results are ours now
    const bool completed = FDenoiseThread->FCompleted;
    const bool out_of_memory = FDenoiseThread->FOutOfMemory;
    if (preview_bitmap != nullptr) *preview_bitmap = std::move(FDenoiseThread->FPreviewBitmap);
    FDenoiseThread.reset();
    FStatus->SetProgress(0);
    FStatus->Hide();
    if (out_of_memory) platform::ShowErrorMessage(host::kOutOfMemoryMessage);
    return completed;
}

void TfrmDCTDenoise::PreviewDone() {
    image::Bitmap24 bitmap;
    if (!EndJob(&bitmap)) return;
    // When the section was moved while the job ran, the result belongs to the old section:
    // the preview keeps showing the new one unprocessed until Preview is pressed again.
    if (!(FPreview->FImageSection == FImageSection)) return;
    FPreview->FAfterBMP = std::move(bitmap);
    FPreview->UpdateProcessedImage();
}

void TfrmDCTDenoise::ImageDone() {
    if (!EndJob(nullptr)) return;
    WriteContainerToHost(*ImageContainer, HostImage());
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    SetModalResult(ui::kModalResultOk);
}

}  // namespace corvex::denoise
