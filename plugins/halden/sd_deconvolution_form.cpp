#include "plugins/halden/sd_deconvolution_form.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/host_bitmap.h"
#include "math/blur_kernel_bitmap.h"
#include "platform/messages.h"
#include "platform/ui_backend.h"
#include "ui/dialog_support.h"
#include "ui/message_numbers.h"
#include "ui/settings.h"

namespace corvex::halden {
namespace {

// Items of the method list, in list order, and the engine's method for each.
constexpr const char* kMethodItems[] = {"Van Cittert", "Jansen Van Cittert", "Landweber",
                                        "Lucy Richardson", "Maximum Entropy"};
constexpr TSDDeconvolutionType kMethods[] = {
    TSDDeconvolutionType::Van_Cittert, TSDDeconvolutionType::Jansen_Van_Cittert,
    TSDDeconvolutionType::Landweber, TSDDeconvolutionType::Lucy_Richardson,
    TSDDeconvolutionType::Maximum_Entropy};
constexpr std::int32_t kVanCittertItem = 0;
constexpr std::int32_t kLucyRichardsonItem = 3;

constexpr const char* kPSFItems[] = {"Gaussian", "Exponential", "Lorentzian", "Cauchy"};
constexpr math::TPSFType kPSFTypes[] = {math::TPSFType::PSF_GAUSSIAN,
                                        math::TPSFType::PSF_EXPONENTIAL,
                                        math::TPSFType::PSF_LORENTZIAN, math::TPSFType::PSF_CAUCHY};

constexpr std::int32_t kThumbnailSize = 50;

// Nearest integer, halves to even, held within [low, high] (also for infinities, which an
// empty or zero kernel-size edit gives through the logarithm).
std::int32_t RoundToPosition(double value, std::int32_t low, std::int32_t high) {
    if (std::isnan(value)) return low;
    const double rounded = std::nearbyint(std::clamp(value, double(low), double(high)));
    return static_cast<std::int32_t>(rounded);
}

// Kernel-size track bar: logarithmic, position 1000 * log10(10 * size).
double KernelSizeOfPosition(std::int32_t position) {
    return std::pow(10.0, position / 1000.0) / 10.0;
}
double PositionOfKernelSize(double size) { return std::log10(size * 10.0) * 1000.0; }

// A stored list index, or the key's default when it does not name an item.
std::int32_t ReadItemIndex(const ui::SettingsSection& section, const char* key,
                           std::int32_t item_count) {
    const std::int32_t index = section.ReadInteger(key, 0);
    return index >= 0 && index < item_count ? index : 0;
}

}  // namespace

TfrmSDDeconvolution::TfrmSDDeconvolution()
    : Form(nullptr, "frmSDDeconvolution", "Corvex - Simple Deconvolution") {
    SetStyle(ui::FormStyle::kDialog);
    SetFont({"Tahoma", 8});
    SetClientSize(262, 490);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    LayoutControls();

    for (const char* item : kPSFItems) cmbPSFType.AddItem(item);
    cmbPSFType.SetItemIndex(0);
    trkPSFCurveWidth.SetRange(10, 2000);
    trkPSFCurveWidth.SetFrequency(100);
    trkPSFCurveWidth.SetPosition(1340);
    edtPSFCurveWidth.SetMinValue(0.01);
    edtPSFCurveWidth.SetMaxValue(20);
    edtPSFCurveWidth.SetIncrement(0.1);
    edtPSFCurveWidth.SetFloatValue(2);

    trkIterations.SetRange(1, 1000);
    trkIterations.SetFrequency(50);
    trkIterations.SetPosition(1);
    edtIterations.SetMinValue(1);
    edtIterations.SetMaxValue(1000);
    edtIterations.SetIncrement(1);
    edtIterations.SetFloatValue(10);

    trkDeconvolutionStrength.SetRange(1, 1000);
    trkDeconvolutionStrength.SetFrequency(50);
    trkDeconvolutionStrength.SetPosition(200);
    edtDeconvolutionStrength.SetMinValue(0.01);
    edtDeconvolutionStrength.SetMaxValue(10);
    edtDeconvolutionStrength.SetIncrement(0.1);
    edtDeconvolutionStrength.SetFloatValue(2);

    chkLinearColorSpace.SetChecked(true);
    chkAggressive.SetEnabled(false);
    chkAggressive.SetVisible(false);
    chkSuppressHalos.SetChecked(false);

    btnOK.SetDefault(true);
    btnCancel.SetCancel(true);
    btnCancel.SetModalResult(ui::kModalResultCancel);

    FPreview = std::make_unique<ui::TfrmPreview>(this);
    FStatus = std::make_unique<ui::TfrmStatus>(this);
    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

// The worker reports to this form and the windows: it ends first.
TfrmSDDeconvolution::~TfrmSDDeconvolution() { ui::EndWorker(FDeconvolutionThread); }

void TfrmSDDeconvolution::SetHostImage(const host::HostImage& image) {
    inData = image.inData;
    outData = image.outData;
    BPP = image.BPP;
    PS_Width = image.PS_Width;
    PS_Height = image.PS_Height;
    Stride = image.Stride;
    OutStride = image.OutStride;
    ColorImage = image.ColorImage;
}

host::HostImage TfrmSDDeconvolution::HostImage() const {
    host::HostImage image;
    image.inData = inData;
    image.outData = outData;
    image.BPP = BPP;
    image.PS_Width = PS_Width;
    image.PS_Height = PS_Height;
    image.Stride = Stride;
    image.OutStride = OutStride != 0 ? OutStride : Stride;
    image.ColorImage = ColorImage;
    return image;
}

void TfrmSDDeconvolution::LayoutControls() {
    grpDeconvolutionMethod.SetBounds(8, 8, 246, 56);
    cmbDeconvolutionMethod.SetBounds(12, 22, 222, 21);

    grpPSFType.SetBounds(8, 72, 246, 150);
    cmbPSFType.SetBounds(12, 24, 150, 21);
    imgPSF.SetBounds(184, 20, kThumbnailSize, kThumbnailSize);
    lblPSFWidth.SetBounds(12, 82, 150, 16);
    trkPSFCurveWidth.SetBounds(6, 102, 170, 32);
    edtPSFCurveWidth.SetBounds(184, 106, 50, 21);

    grpDeconvolutionSettings.SetBounds(8, 230, 246, 208);
    lblIterations.SetBounds(12, 22, 150, 16);
    trkIterations.SetBounds(6, 40, 170, 32);
    edtIterations.SetBounds(184, 44, 50, 21);
    lblDeconvolutionStrength.SetBounds(12, 78, 160, 16);
    trkDeconvolutionStrength.SetBounds(6, 96, 170, 32);
    edtDeconvolutionStrength.SetBounds(184, 100, 50, 21);
    chkLinearColorSpace.SetBounds(12, 136, 222, 18);
    chkAggressive.SetBounds(12, 158, 222, 18);
    chkSuppressHalos.SetBounds(12, 180, 222, 18);

    btnPreview.SetBounds(8, 452, 75, 27);
    btnOK.SetBounds(96, 452, 75, 27);
    btnCancel.SetBounds(179, 452, 75, 27);
}

void TfrmSDDeconvolution::InstallHandlers() {
    cmbDeconvolutionMethod.OnClick = [this](ui::Widget&) { UpdateMethodControls(); };
    chkAggressive.OnClick = [this](ui::Widget&) { UpdateMethodControls(); };
    cmbPSFType.OnClick = [this](ui::Widget&) { UpdateKernelPreview(); };

    trkIterations.OnChange = [this](ui::Widget&) {
        edtIterations.SetFloatValue(trkIterations.Position());
    };
    edtIterations.OnUpdated = [this](ui::Widget&) {
        trkIterations.SetPosition(RoundToPosition(edtIterations.FloatValue(),
                                                  trkIterations.Min(), trkIterations.Max()));
    };
    trkDeconvolutionStrength.OnChange = [this](ui::Widget&) {
        edtDeconvolutionStrength.SetFloatValue(trkDeconvolutionStrength.Position() / 100.0);
    };
    edtDeconvolutionStrength.OnUpdated = [this](ui::Widget&) {
        trkDeconvolutionStrength.SetPosition(
            RoundToPosition(edtDeconvolutionStrength.FloatValue() * 100.0,
                            trkDeconvolutionStrength.Min(), trkDeconvolutionStrength.Max()));
    };
    trkPSFCurveWidth.OnChange = [this](ui::Widget&) {
        edtPSFCurveWidth.SetFloatValue(KernelSizeOfPosition(trkPSFCurveWidth.Position()));
        UpdateKernelPreview();
    };
    edtPSFCurveWidth.OnUpdated = [this](ui::Widget&) {
        const double position = PositionOfKernelSize(edtPSFCurveWidth.FloatValue());
        trkPSFCurveWidth.SetPosition(
            RoundToPosition(position, trkPSFCurveWidth.Min(), trkPSFCurveWidth.Max()));
    };

    btnPreview.OnClick = [this](ui::Widget&) { StartRun(true); };
    btnOK.OnClick = [this](ui::Widget&) { StartRun(false); };

    OnShow = [this](ui::Form&) { FormShow(); };
    OnCloseQuery = [this](ui::Form&, bool&) { FormCloseQuery(); };
    OnClose = [this](ui::Form&, ui::CloseAction&) {
        FStatus->Hide();
        FPreview->Hide();
    };

    OnMessage(ui::kMsgPlacePreview,
              [this](const ui::Message&) { ui::PlacePreviewWindow(*this, *FPreview); });
    OnMessage(kIterationDone, [this](const ui::Message&) { IterationDone(); });
    OnMessage(kPreviewDone, [this](const ui::Message&) { PreviewDone(); });
    OnMessage(kFullRunDone, [this](const ui::Message&) { FullRunDone(); });
    OnMessage(kRunFailed, [this](const ui::Message&) { RunFailed(); });
}

void TfrmSDDeconvolution::FormShow() {
    BringToFront();
    image_width_ = PS_Width;
    image_height_ = PS_Height;
    UpdateKernelPreview();

    cmbDeconvolutionMethod.Clear();
    for (const char* item : kMethodItems) cmbDeconvolutionMethod.AddItem(item);
    chkAggressive.SetVisible(true);  // it stays disabled until the method rule runs
    cmbDeconvolutionMethod.SetItemIndex(0);
    LoadSettings();

    FPreview->inData = inData;
    FPreview->PS_Width = PS_Width;
    FPreview->PS_Height = PS_Height;
    FPreview->Stride = Stride;
    FPreview->ColorImage = ColorImage;
    FPreview->OriginalBitmap =
        image::CreateBitmapFromImage(inData, PS_Width, PS_Height, BPP, Stride);
    FPreview->Show();
    FPreview->UpdatePreview();
    Post(ui::kMsgPlacePreview);
}

// Closing is always allowed. A running worker is asked to stop (every method stops within
// one iteration) and its thread is waited for; its late reports are ignored from here on.
void TfrmSDDeconvolution::FormCloseQuery() {
    closing_ = true;
    if (FDeconvolutionThread != nullptr && FDeconvolutionThread->Active()) {
        FStatus->SetProgressString("Stopping...");
        platform::ProcessMessages(std::chrono::milliseconds(0));  // let the text show
    }
    ui::EndWorker(FDeconvolutionThread);
}

void TfrmSDDeconvolution::UpdateKernelPreview() {
    std::optional<image::Bitmap24> picture;
    double width = 0;
    bool have_width = true;
    try {
        width = edtPSFCurveWidth.FloatValue();
    } catch (const std::invalid_argument&) {
        have_width = false;  // text that is not a number draws no kernel
    }
    if (have_width) {
        const float w = static_cast<float>(width);
        switch (cmbPSFType.ItemIndex()) {
            case 0:
                picture = math::GaussianKernelBitmap(kThumbnailSize, kThumbnailSize, w);
                break;
            case 1:
                picture = math::ExponentialKernelBitmap(kThumbnailSize, kThumbnailSize, w);
                break;
            case 2:
                picture = math::LorentzianKernelBitmap(kThumbnailSize, kThumbnailSize, w);
                break;
            case 3:
                picture = math::CauchyKernelBitmap(kThumbnailSize, kThumbnailSize, w);
                break;
            default:
                break;
        }
    }
    if (picture.has_value()) {
        imgPSF.SetPicture(std::move(*picture));
    } else {
        imgPSF.ClearPicture();
    }
}

// Van Cittert uses the strength; Lucy-Richardson uses it and offers the aggressive mode,
// whose strength group is greyed (the strength still reaches the engine); the other methods
// use neither.
void TfrmSDDeconvolution::UpdateMethodControls() {
    const std::int32_t method = cmbDeconvolutionMethod.ItemIndex();
    bool strength = false;
    bool aggressive = false;
    if (method == kVanCittertItem) {
        strength = true;
    } else if (method == kLucyRichardsonItem) {
        strength = !chkAggressive.Checked();
        aggressive = true;
    }
    lblDeconvolutionStrength.SetEnabled(strength);
    trkDeconvolutionStrength.SetEnabled(strength);
    edtDeconvolutionStrength.SetEnabled(strength);
    chkAggressive.SetEnabled(aggressive);
}

void TfrmSDDeconvolution::EnableControls(bool enable) {
    ui::EnableControlsIn(grpDeconvolutionMethod, enable);
    ui::EnableControlsIn(grpPSFType, enable);
    ui::EnableControlsIn(grpDeconvolutionSettings, enable);
    btnOK.SetEnabled(enable);
    btnPreview.SetEnabled(enable);
    if (enable) UpdateMethodControls();
}

void TfrmSDDeconvolution::LoadSettings() {
    const ui::SettingsSection section(kSettingsSection);
    cmbDeconvolutionMethod.SetItemIndex(
        ReadItemIndex(section, "DeconvolutionType", std::size(kMethodItems)));
    cmbPSFType.SetItemIndex(ReadItemIndex(section, "BlurKernelType", std::size(kPSFItems)));
    trkIterations.SetPosition(section.ReadInteger("Iterations", 10));
    trkPSFCurveWidth.SetPosition(section.ReadInteger("BlurKernelSize", 1301));
    trkDeconvolutionStrength.SetPosition(section.ReadInteger("Strength", 200));
    chkLinearColorSpace.SetChecked(section.ReadBool("LinearColorSpace", true));
    chkAggressive.SetChecked(section.ReadBool("Aggressive", false));
    chkSuppressHalos.SetChecked(section.ReadBool("SuppressHalos", false));
    // The thumbnail follows the loaded shape even when the size position did not change.
    UpdateKernelPreview();
}

void TfrmSDDeconvolution::SaveSettings() {
    ui::SettingsSection section(kSettingsSection);
    section.WriteInteger("DeconvolutionType", cmbDeconvolutionMethod.ItemIndex());
    section.WriteInteger("BlurKernelType", cmbPSFType.ItemIndex());
    section.WriteInteger("Iterations", trkIterations.Position());
    section.WriteInteger("BlurKernelSize", trkPSFCurveWidth.Position());
    section.WriteInteger("Strength", trkDeconvolutionStrength.Position());
    section.WriteBool("LinearColorSpace", chkLinearColorSpace.Checked());
    section.WriteBool("Aggressive", chkAggressive.Checked());
    section.WriteBool("SuppressHalos", chkSuppressHalos.Checked());
}

void TfrmSDDeconvolution::StartRun(bool preview) {
    // Every value is read before anything changes: an edit whose text is not a number
    // throws here (the user sees the conversion error) and the dialog stays idle.
    SDDeconvolutionSettings settings;
    const std::int32_t method = cmbDeconvolutionMethod.ItemIndex();
    const std::int32_t psf = cmbPSFType.ItemIndex();
    // No selection keeps the engine's zero defaults.
    settings.DeconvolutionType = method >= 0 && method < std::int32_t(std::size(kMethods))
                                     ? kMethods[method]
                                     : TSDDeconvolutionType::Lucy_Richardson;
    settings.PSFType = psf >= 0 && psf < std::int32_t(std::size(kPSFTypes))
                           ? kPSFTypes[psf]
                           : math::TPSFType::PSF_GAUSSIAN;
    settings.PSFCurveWidth = static_cast<float>(edtPSFCurveWidth.FloatValue());
    settings.Iterations = RoundToPosition(edtIterations.FloatValue(), 0, 1000);
    settings.DeconvolutionStrength = static_cast<float>(edtDeconvolutionStrength.FloatValue());
    settings.Aggressive = chkAggressive.Checked();
    settings.SuppressHalos = chkSuppressHalos.Checked();
    settings.LinearColorSpace = chkLinearColorSpace.Checked();

    ui::PlaceStatusWindow(*this, *FStatus, "Starting...");
    FStatus->SetProgressMax(trkIterations.Position());
    FIterationCount = 0;
    EnableControls(false);

    FDeconvolutionThread = std::make_unique<TSDDeconvolutionThread>();
    TSDDeconvolutionThread& thread = *FDeconvolutionThread;
    thread.FImage = HostImage();
    thread.FImage.PS_Width = image_width_;
    thread.FImage.PS_Height = image_height_;
    thread.FSettings = settings;
    thread.FPreview = preview;
    if (preview) {
        FImageSection = FPreview->FImageSection;
        thread.FImageSection = {FImageSection.Left, FImageSection.Top, FImageSection.Right,
                                FImageSection.Bottom};
    }
    thread.Start();
    if (!preview) FStatus->SetProgressString("Doing initial deconvolution...");
    btnOK.SetEnabled(false);
    btnPreview.SetEnabled(false);
}

void TfrmSDDeconvolution::IterationDone() {
    if (closing_ || FDeconvolutionThread == nullptr) return;
    ++FIterationCount;
    FStatus->SetProgressString("Doing iteration: " + std::to_string(FIterationCount) + " / " +
                               std::to_string(trkIterations.Position()));
    FStatus->SetProgress(FIterationCount);
}

void TfrmSDDeconvolution::PreviewDone() {
    if (closing_ || FDeconvolutionThread == nullptr) return;
    FDeconvolutionThread->EndAndWait();  // the thread has ended: its picture is ours now
    FPreview->FAfterBMP = std::move(FDeconvolutionThread->FPreviewBitmap);
    FDeconvolutionThread.reset();
    FPreview->UpdateProcessedImage();
    BackToIdle();
}

// The worker wrote the host's output buffer before posting this.
void TfrmSDDeconvolution::FullRunDone() {
    if (closing_ || FDeconvolutionThread == nullptr) return;
    ui::EndWorker(FDeconvolutionThread);
    EnableControls(true);
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    SetModalResult(ui::kModalResultOk);
}

void TfrmSDDeconvolution::RunFailed() {
    if (closing_ || FDeconvolutionThread == nullptr) return;
    ui::EndWorker(FDeconvolutionThread);
    BackToIdle();
    platform::ShowErrorMessage(
        "The deconvolution could not be completed, probably for lack of memory. The image "
        "has not been changed.");
}

void TfrmSDDeconvolution::BackToIdle() {
    FStatus->SetProgress(0);
    FStatus->SetProgressString("Idle");
    FStatus->Hide();
    EnableControls(true);
}

}  // namespace corvex::halden
