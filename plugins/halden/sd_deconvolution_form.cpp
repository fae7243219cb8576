/*
 * A dialog that gathers the settings for the spatial-domain deconvolution engine, runs it on a
 * worker job, and reacts to the messages that job posts. The constructor lays out and seeds the
 * controls, and installs the handlers last. FormShow then fills the method list, loads the saved
 * settings and shows the preview window. StartRun reads every control into an
 * SDDeconvolutionSettings and hands a TSDDeconvolutionThread to BeginJob. Posted kIterationDone
 * messages advance the progress display. kPreviewDone moves the job's bitmap into the preview, and
 * kFullRunDone saves the settings and closes the dialog with an OK result.
 */
#include "plugins/halden/sd_deconvolution_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "math/blur_kernel_bitmap.h"
#include "ui/dialog_support.h"
#include "ui/message_numbers.h"
#include "ui/settings_binding.h"

namespace corvex::halden {
namespace {

// Combo item numbers, not enum values: Van Cittert is item 0 here but 1 in TSDDeconvolutionType,
// so item indices reach the engine only through kMethodOfItem.
constexpr std::int32_t kVanCittertItem = 0;
constexpr std::int32_t kLucyRichardsonItem = 3;

constexpr std::int32_t kThumbnailSize = 50;

// Kernel-size track bar: logarithmic, position 1000 * log10(10 * size).
double KernelSizeOfPosition(std::int32_t position) {
    // Position 0 gives 0.1, 1000 gives 1, and 1340 gives 10^1.34 / 10, about 2.19.
    return std::pow(10.0, position / 1000.0) / 10.0;
}
// Inverse of KernelSizeOfPosition: size 2 gives log10(20) * 1000, about 1301.
double PositionOfKernelSize(double size) { return std::log10(size * 10.0) * 1000.0; }

const ui::SettingEntry& Setting(std::string_view key) {
    return ui::SettingOf(kSDDeconvolutionSettings, key);
}

}  // namespace

// Each pair couples a track bar with its edit through a scaling; the kernel size uses the
// logarithmic mapping above.
TfrmSDDeconvolution::TfrmSDDeconvolution()
    : TJobDialog("frmSDDeconvolution", "Corvex - Simple Deconvolution"),
      FPSFCurveWidthPair(trkPSFCurveWidth, edtPSFCurveWidth,
                         {KernelSizeOfPosition, PositionOfKernelSize}),
      FIterationsPair(trkIterations, edtIterations, ui::LinearScaling()),
      FStrengthPair(trkDeconvolutionStrength, edtDeconvolutionStrength,
                    ui::LinearScaling(100.0)) {
    SetStyle(ui::FormStyle::kDialog);
    SetFont({"Tahoma", 8});
    SetClientSize(262, 490);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    LayoutControls();

    ui::FillItems(Setting("BlurKernelType"), cmbPSFType);
    cmbPSFType.SetItemIndex(0);
    // Ranges come from the same settings table that LoadSettings and SaveSettings use, so the
    // controls and the stored values share limits.
    ui::ApplyRanges(Setting("BlurKernelSize"), FPSFCurveWidthPair);
    trkPSFCurveWidth.SetFrequency(100);
    trkPSFCurveWidth.SetPosition(1340);
    edtPSFCurveWidth.SetIncrement(0.1);
    edtPSFCurveWidth.SetFloatValue(2);

    ui::ApplyRanges(Setting("Iterations"), FIterationsPair);
    trkIterations.SetFrequency(50);
    trkIterations.SetPosition(1);
    edtIterations.SetIncrement(1);
    edtIterations.SetFloatValue(10);

    ui::ApplyRanges(Setting("Strength"), FStrengthPair);
    trkDeconvolutionStrength.SetFrequency(50);
    // Position 200 matches edit value 2 under the pair's factor of 100.
    trkDeconvolutionStrength.SetPosition(200);
    edtDeconvolutionStrength.SetIncrement(0.1);
    edtDeconvolutionStrength.SetFloatValue(2);

    chkLinearColorSpace.SetChecked(true);
    // Disabled and hidden until FormShow makes it visible; only UpdateMethodControls enables it,
    // and only for Lucy-Richardson.
    chkAggressive.SetEnabled(false);
    chkAggressive.SetVisible(false);
    chkSuppressHalos.SetChecked(false);

    btnOK.SetDefault(true);
    btnCancel.SetCancel(true);
    btnCancel.SetModalResult(ui::kModalResultCancel);

    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

// The worker reports to this form and the windows: it ends first.
TfrmSDDeconvolution::~TfrmSDDeconvolution() { ui::EndWorker(FDeconvolutionThread); }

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

    // The thumbnail follows the kernel size whenever the bar's value is shown, so dragging the bar
    // redraws it.
    FPSFCurveWidthPair.OnBarValueShown = [this] { UpdateKernelPreview(); };

    btnPreview.OnClick = [this](ui::Widget&) { StartRun(true); };
    btnOK.OnClick = [this](ui::Widget&) { StartRun(false); };

    OnShow = [this](ui::Form&) { FormShow(); };
    // Closing is always allowed. A running worker is asked to stop (every method stops
    // within one iteration) and its thread is waited for.
    OnCloseQuery = [this](ui::Form&, bool&) { StopJobForClosing("Stopping..."); };

    // The worker thread posts these numbers through its JobSink; they arrive here on the form's
    // thread.
    OnMessage(kIterationDone, [this](const ui::Message&) { IterationDone(); });
    OnMessage(kPreviewDone, [this](const ui::Message&) { PreviewDone(); });
    OnMessage(kFullRunDone, [this](const ui::Message&) { FullRunDone(); });
}

void TfrmSDDeconvolution::FormShow() {
    BringToFront();
    UpdateKernelPreview();

    cmbDeconvolutionMethod.Clear();
    ui::FillItems(Setting("DeconvolutionType"), cmbDeconvolutionMethod);
    chkAggressive.SetVisible(true);  // it stays disabled until the method rule runs
    cmbDeconvolutionMethod.SetItemIndex(0);
    LoadSettings();

    // Without a preview window, no preview update is requested.
    if (!ShowPreviewWindow()) return;
    FPreview->UpdatePreview();
}

void TfrmSDDeconvolution::UpdateKernelPreview() {
    std::optional<image::Bitmap24> picture;
    double width = 0;
    bool have_width = true;
    // FloatValue throws std::invalid_argument for text that is not a number.
    try {
        width = edtPSFCurveWidth.FloatValue();
    } catch (const std::invalid_argument&) {
        have_width = false;  // text that is not a number draws no kernel
    }
    if (have_width) {
        const float w = static_cast<float>(width);
        // Items 0 to 3 pick the kernel shape; no selection (index -1) or any other index leaves
        // the picture empty and clears the thumbnail.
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
        // Checking aggressive greys the strength controls, but StartRun still reads the strength
        // edit.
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
    // Group-wide enabling would also enable the strength controls and the aggressive box, so the
    // method rule is applied again afterwards.
    if (enable) UpdateMethodControls();
}

// The failure text is ignored. The engine throws without touching the container, so the fixed
// message can say the image is unchanged.
std::string TfrmSDDeconvolution::JobFailureMessage(const std::string&) const {
    return "The deconvolution could not be completed, probably for lack of memory. The image "
           "has not been changed.";
}

// One table feeds both LoadSettings and SaveSettings, so the eight keys are read and written for
// the same controls.
std::array<ui::SettingControl, 8> TfrmSDDeconvolution::SettingControls() {
    return {{{.key = "DeconvolutionType", .list = &cmbDeconvolutionMethod},
             {.key = "BlurKernelType", .list = &cmbPSFType},
             {.key = "BlurKernelSize", .pair = &FPSFCurveWidthPair},
             {.key = "Iterations", .pair = &FIterationsPair},
             {.key = "Strength", .pair = &FStrengthPair},
             {.key = "LinearColorSpace", .check = &chkLinearColorSpace},
             {.key = "Aggressive", .check = &chkAggressive},
             {.key = "SuppressHalos", .check = &chkSuppressHalos}}};
}

void TfrmSDDeconvolution::LoadSettings() {
    ui::LoadSettingsTable(kSettingsSection, kSDDeconvolutionSettings, SettingControls());
    // The thumbnail follows the loaded shape even when the size position did not change.
    UpdateKernelPreview();
}

void TfrmSDDeconvolution::SaveSettings() {
    ui::SaveSettingsTable(kSettingsSection, kSDDeconvolutionSettings, SettingControls());
}

void TfrmSDDeconvolution::StartRun(bool preview) {
    // Every value is read before anything changes: an edit whose text is not a number
    // throws here (the user sees the conversion error) and the dialog stays idle.
    SDDeconvolutionSettings settings;
    const std::int32_t method = cmbDeconvolutionMethod.ItemIndex();
    const std::int32_t psf = cmbPSFType.ItemIndex();
    // No selection keeps the engine's zero defaults.
    settings.DeconvolutionType = method >= 0 && method < std::int32_t(std::size(kMethodOfItem))
                                     ? kMethodOfItem[method]
                                     : TSDDeconvolutionType::Lucy_Richardson;
    settings.PSFType = psf >= 0 && psf < std::int32_t(std::size(kPSFTypeOfItem))
                           ? kPSFTypeOfItem[psf]
                           : math::TPSFType::PSF_GAUSSIAN;
    settings.PSFCurveWidth = static_cast<float>(edtPSFCurveWidth.FloatValue());
    // The iteration count is taken from the edit, passed through ui::RoundToPosition with bounds 0
    // and 1000; the track bar position is not used.
    settings.Iterations = ui::RoundToPosition(edtIterations.FloatValue(), 0, 1000);
    settings.DeconvolutionStrength = static_cast<float>(edtDeconvolutionStrength.FloatValue());
    settings.Aggressive = chkAggressive.Checked();
    settings.SuppressHalos = chkSuppressHalos.Checked();
    settings.LinearColorSpace = chkLinearColorSpace.Checked();

    auto job = std::make_unique<TSDDeconvolutionThread>();
    // A preview job also gets the section currently shown in the preview window. The form keeps
    // that section for when the result comes back.
    job->FImage = Image();
    job->FSettings = settings;
    job->FPreview = preview;
    if (preview) {
        FImageSection = FPreview->FImageSection;
        job->FImageSection = FImageSection;
    }
    // Reset before BeginJob, because every kIterationDone message adds one to this count.
    FIterationCount = 0;
    FStatus->SetProgressMax(trkIterations.Position());
    BeginJob(std::move(job), "Starting...");
    if (!preview) FStatus->SetProgressString("Doing initial deconvolution...");
}

void TfrmSDDeconvolution::IterationDone() {
    // Messages that arrive while the form is closing, or after the job has ended, leave the
    // progress display as it is.
    if (closing_ || !Running()) return;
    ++FIterationCount;
    FStatus->SetProgressString("Doing iteration: " + std::to_string(FIterationCount) + " / " +
                               std::to_string(trkIterations.Position()));
    FStatus->SetProgress(FIterationCount);
}

void TfrmSDDeconvolution::PreviewDone() {
    // FinishJob gives null when no job is running; the message is then dropped.
    const std::unique_ptr<TSDDeconvolutionThread> job = FinishJob();
    if (job == nullptr) return;
    // The bitmap is moved, so the job gives up its picture to the preview.
    FPreview->FAfterBMP = std::move(job->FPreviewBitmap);
    FPreview->UpdateProcessedImage();
}

// The worker wrote the host's output buffer before posting this.
void TfrmSDDeconvolution::FullRunDone() {
    // Settings are saved only after a completed full run, never after a preview or a stopped run.
    if (FinishJob() == nullptr) return;
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    SetModalResult(ui::kModalResultOk);
}

}  // namespace corvex::halden
