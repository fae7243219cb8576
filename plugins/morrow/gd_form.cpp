/*
 * Drives the deconvolution dialog. It lays out three pages of controls, pairs each track bar with
 * its edit and tags controls so whole setting groups can be switched by solver and kernel type.
 * FormShow loads stored settings and draws the kernel picture. The kernel size and angle are
 * remembered separately for the parametric and motion-blur kernels and put back whenever the
 * kernel type changes. StartProcessing reads every control into a GDSettings and passes a worker
 * job to BeginJob. The worker's messages then drive the progress text, the preview picture and,
 * after a final run, saving the settings and closing with OK.
 */
#include "plugins/morrow/gd_form.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "plugins/morrow/deblur_kernel_pictures.h"
#include "plugins/morrow/gd_settings.h"
#include "ui/dialog_support.h"
#include "ui/settings.h"

namespace corvex::morrow {
namespace {

constexpr std::int32_t kPictureSize = 79;
// These item indices must follow the item order that FillItems takes from the settings table.
constexpr std::int32_t kParametricItem = 0;
constexpr std::int32_t kMotionBlurItem = 1;
constexpr std::int32_t kRGBTargetItem = 1;

// Item indices of cmbDeconType that UpdateControlStates treats specially; items 1, 2 and 4 fall to
// its default case, which leaves only the iteration controls on.
constexpr std::int32_t kVanCittertItem = 0;
constexpr std::int32_t kLucyRichardsonItem = 3;
constexpr std::int32_t kTotalVariationItem = 5;
constexpr std::int32_t kWeightedDerivativeItem = 6;

// Controls sharing a tag are switched together by EnableTaggedControls. EnableControls walks
// kTagAlways through kTagIterations as a range, so a tag meant to follow a run's enabled state
// must lie inside it.
constexpr std::intptr_t kTagAlways = 0;
constexpr std::intptr_t kTagSmoothing = 1;
constexpr std::intptr_t kTagStrength = 2;
constexpr std::intptr_t kTagSize = 3;
constexpr std::intptr_t kTagAspectRatio = 4;
constexpr std::intptr_t kTagAngle = 5;
constexpr std::intptr_t kTagKurtosis = 6;
constexpr std::intptr_t kTagIterations = 7;
constexpr std::intptr_t kTagLinear = 8;

const ui::SettingEntry& Setting(std::string_view key) { return ui::SettingOf(kGDSettings, key); }

// Aspect ratio bar: position 0 is ratio 1, position 100 ratio 0 (the edit reads 0.01).
ui::PairScaling AspectRatioScaling() {
    // The two functions are inverses: position 25 gives 0.75, and 0.75 gives back position 25.
    return {[](std::int32_t position) { return 1.0 - position / 100.0; },
            [](double value) { return (1.0 - value) * 100.0; }};
}

// An index that is negative or not below N yields `fallback` instead of reading outside the table.
template <class Enum, std::size_t N>
Enum OfItem(const Enum (&table)[N], std::int32_t index, Enum fallback) {
    return index >= 0 && index < std::int32_t(N) ? table[index] : fallback;
}

}  // namespace

TfrmGeneralDeconvolution::TfrmGeneralDeconvolution()
    : TJobDialog("frmGeneralDeconvolution", "Corvex - Deconvolution"),
      FIterationsPair(trkIterations, edtIterations, ui::LinearScaling()),
      FSmoothingPair(trkSmoothing, edtSmoothing, ui::LinearScaling()),
      FStrengthPair(trkStrength, edtStrength, ui::LinearScaling(10.0)),
      FSigmaPair(trkSigma, edtSigma, ui::LinearScaling(100.0)),
      FAspectRatioPair(trkAspectRatio, edtAspectRatio, AspectRatioScaling()),
      FAnglePair(trkAngle, edtAngle, ui::LinearScaling()),
      FKurtosisPair(trkKurtosis, edtKurtosis, ui::LinearScaling(10.0)),
      FDeringAmountPair(trkDeringAmount, edtDeringAmount, ui::LinearScaling()) {
    SetStyle(ui::FormStyle::kDialog);
    SetFont({"Tahoma", 8});
    SetClientSize(330, 420);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    LayoutControls();
    SetTags();

    ui::FillItems(Setting("DeconvolutionType"), cmbDeconType);
    ui::FillItems(Setting("DeconvolutionTarget"), cmbTarget);
    ui::FillItems(Setting("BlurKernelType"), cmbPSFType);
    // These selections are only the starting state; LoadSettings in FormShow then applies the
    // stored values.
    cmbDeconType.SetItemIndex(0);
    cmbTarget.SetItemIndex(0);
    cmbPSFType.SetItemIndex(kParametricItem);
    SetUpPairs();
    chkLinearColorSpace.SetChecked(true);
    imgPSF.SetStretch(true);
    pgcBlurKernel.SetActivePageIndex(0);

    btnOK.SetDefault(true);
    btnCancel.SetCancel(true);
    // Cancel closes with the cancel result; OnCloseQuery first stops any running worker.
    btnCancel.SetModalResult(ui::kModalResultCancel);

    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

// The worker reports to this form and the windows: it ends first.
TfrmGeneralDeconvolution::~TfrmGeneralDeconvolution() { ui::EndWorker(FThread); }

void TfrmGeneralDeconvolution::LayoutControls() {
    // After the form's buttons come three blocks: solver, kernel and deringing controls. Their
    // coordinates overlap because each block sits on its own page.
    pgcBlurKernel.SetBounds(8, 8, 314, 364);
    btnPreview.SetBounds(8, 384, 90, 27);
    btnOK.SetBounds(164, 384, 75, 27);
    btnCancel.SetBounds(247, 384, 75, 27);

    lblDeconType.SetBounds(10, 10, 200, 16);
    cmbDeconType.SetBounds(10, 28, 286, 21);
    lblTarget.SetBounds(10, 58, 200, 16);
    cmbTarget.SetBounds(10, 76, 286, 21);
    lblIterations.SetBounds(10, 108, 200, 16);
    trkIterations.SetBounds(4, 126, 230, 32);
    edtIterations.SetBounds(242, 130, 54, 21);
    lblSmoothing.SetBounds(10, 164, 200, 16);
    trkSmoothing.SetBounds(4, 182, 230, 32);
    edtSmoothing.SetBounds(242, 186, 54, 21);
    lblStrength.SetBounds(10, 220, 200, 16);
    trkStrength.SetBounds(4, 238, 230, 32);
    edtStrength.SetBounds(242, 242, 54, 21);
    chkLinearColorSpace.SetBounds(10, 282, 286, 18);

    lblPSFType.SetBounds(10, 10, 180, 16);
    cmbPSFType.SetBounds(10, 28, 180, 21);
    // The picture is kPictureSize square and stretched (see the constructor), so kernel bitmaps of
    // any size fill it.
    imgPSF.SetBounds(217, 8, kPictureSize, kPictureSize);
    lblPSFSigma.SetBounds(10, 94, 200, 16);
    trkSigma.SetBounds(4, 112, 230, 32);
    edtSigma.SetBounds(242, 116, 54, 21);
    lblPSFAspectRatio.SetBounds(10, 150, 200, 16);
    trkAspectRatio.SetBounds(4, 168, 230, 32);
    edtAspectRatio.SetBounds(242, 172, 54, 21);
    lblPSFAngle.SetBounds(10, 206, 200, 16);
    trkAngle.SetBounds(4, 224, 230, 32);
    edtAngle.SetBounds(242, 228, 54, 21);
    lblPSFKurtosis.SetBounds(10, 262, 200, 16);
    trkKurtosis.SetBounds(4, 280, 230, 32);
    edtKurtosis.SetBounds(242, 284, 54, 21);

    chkDering.SetBounds(10, 12, 286, 18);
    lblDeringAmount.SetBounds(10, 40, 200, 16);
    trkDeringAmount.SetBounds(4, 58, 230, 32);
    edtDeringAmount.SetBounds(242, 62, 54, 21);
}

// Ranges from the settings table, the design positions, the edits' steps and the ticks.
void TfrmGeneralDeconvolution::SetUpPairs() {
    // design_position is applied after ApplyRanges, so it is set within the range the settings
    // table gives.
    struct PairSetUp {
        ui::TTrackEditPair& pair;
        std::string_view key;
        std::int32_t frequency;
        double increment;
        std::int32_t design_position;
    };
    const PairSetUp pairs[] = {
        {FIterationsPair, "Iterations", 5, 1, 10},
        {FSmoothingPair, "Smoothing", 1, 1, 10},
        {FStrengthPair, "Strength", 1, 1, 10},
        {FSigmaPair, "BlurKernelSize", kParametricSizeRange.frequency, 0.1, 200},
        {FAspectRatioPair, "BlurKernelAspectRatio", 1, 0.01, 0},
        {FAnglePair, "BlurKernelAngle", 9, 1, 0},
        {FKurtosisPair, "BlurKernelKurtosis", 1, 0.1, 20},
        {FDeringAmountPair, "DeringAmount", 1, 1, 50},
    };
    for (const PairSetUp& p : pairs) {
        ui::ApplyRanges(Setting(p.key), p.pair);
        p.pair.Track().SetFrequency(p.frequency);
        p.pair.Edit().SetIncrement(p.increment);
        p.pair.SetPosition(p.design_position);
    }
}

void TfrmGeneralDeconvolution::SetTags() {
    struct Tagged {
        ui::Widget& control;
        std::intptr_t tag;
    };
    // Each label and both halves of its pair share a tag so a group greys out as one.
    // chkLinearColorSpace has its own tag, outside the range EnableControls walks, so
    // EnableControls switches it directly.
    const Tagged tagged[] = {
        {trkIterations, kTagIterations},  {edtIterations, kTagIterations},
        {lblSmoothing, kTagSmoothing},    {trkSmoothing, kTagSmoothing},
        {edtSmoothing, kTagSmoothing},    {lblStrength, kTagStrength},
        {trkStrength, kTagStrength},      {edtStrength, kTagStrength},
        {chkLinearColorSpace, kTagLinear}, {lblPSFSigma, kTagSize},
        {trkSigma, kTagSize},             {edtSigma, kTagSize},
        {lblPSFAspectRatio, kTagAspectRatio}, {trkAspectRatio, kTagAspectRatio},
        {edtAspectRatio, kTagAspectRatio}, {lblPSFAngle, kTagAngle},
        {trkAngle, kTagAngle},            {edtAngle, kTagAngle},
        {lblPSFKurtosis, kTagKurtosis},   {trkKurtosis, kTagKurtosis},
        {edtKurtosis, kTagKurtosis},
    };
    for (const Tagged& t : tagged) t.control.SetTag(t.tag);
}

void TfrmGeneralDeconvolution::InstallHandlers() {
    cmbDeconType.OnClick = [this](ui::Widget&) { UpdateControlStates(); };
    // The Deringing page stays usable during a run; the solver and kernel rules must not
    // then wake the controls the run has disabled.
    chkDering.OnClick = [this](ui::Widget&) {
        if (Running()) {
            UpdateDeringControls();
        } else {
            UpdateControlStates();
        }
    };
    cmbPSFType.OnClick = [this](ui::Widget&) {
        // The order matters. The range comes first so the restored size fits the new kernel's bar,
        // then the stored size and angle, then the enabled states, and the picture is drawn last
        // from the restored values.
        UpdateSizeRange();
        RestorePSFControls();
        UpdateControlStates();
        UpdatePSFImage();
    };
    for (ui::TTrackEditPair* pair : {&FSigmaPair, &FAspectRatioPair, &FAnglePair, &FKurtosisPair})
        pair->OnBarValueShown = [this] { UpdatePSFImage(); };

    btnPreview.OnClick = [this](ui::Widget&) { StartProcessing(true); };
    btnOK.OnClick = [this](ui::Widget&) { StartProcessing(false); };

    OnShow = [this](ui::Form&) { FormShow(); };
    OnDpiChanged = [this](ui::Form&) { FPreview->UpdatePreview(); };
    // Closing is always allowed. A running worker is asked to stop (every solver stops
    // within one iteration) and its thread is waited for.
    OnCloseQuery = [this](ui::Form&, bool&) { StopJobForClosing("Stopping..."); };

    // IterationDone drops reports once the form is closing or idle; the two completion handlers do
    // nothing when FinishJob yields no job.
    OnMessage(kIterationDone, [this](const ui::Message&) { IterationDone(); });
    OnMessage(kPreviewRunDone, [this](const ui::Message&) { PreviewDone(); });
    OnMessage(kFinalRunDone, [this](const ui::Message&) { FinalRunDone(); });
}

void TfrmGeneralDeconvolution::FormShow() {
    BringToFront();
    LoadSettings();
    // FLastUsedPSF starts at parametric whatever kernel was loaded, so the first draw of a stored
    // motion kernel records nothing. The two assignments below then give both kernel types the
    // loaded size and angle.
    FLastUsedPSF = kParametricItem;
    FDoUpdate = true;
    UpdatePSFImage();
    FParametricPSFSigma = FMotionPSFSigma = static_cast<float>(edtSigma.FloatValue());
    FParametricPSFAngle = FMotionPSFAngle = static_cast<float>(edtAngle.FloatValue());
    UpdateControlStates();
    // Without a preview window the dialog still runs; there is just nothing to preview.
    if (!ShowPreviewWindow()) return;
    FPreview->UpdatePreview();
}

void TfrmGeneralDeconvolution::UpdatePSFImage() {
    // FDoUpdate is off while RestorePSFControls moves the bars, so nothing is drawn or recorded
    // from half-restored values.
    if (!FDoUpdate) return;
    float sigma = 0, aspect = 0, angle = 0, kurtosis = 0;
    try {
        sigma = static_cast<float>(edtSigma.FloatValue());
        aspect = static_cast<float>(edtAspectRatio.FloatValue());
        angle = static_cast<float>(edtAngle.FloatValue());
        kurtosis = static_cast<float>(edtKurtosis.FloatValue());
    } catch (const std::invalid_argument&) {
        return;  // text that is not a number draws no kernel
    }
    // A value is recorded under a kernel type only when that type was also the one drawn last.
    // Example: on a switch from parametric to motion, the restored motion values are drawn but not
    // recorded, and later motion edits are recorded under motion.
    if (cmbPSFType.ItemIndex() == kMotionBlurItem) {
        std::optional<image::Bitmap24> picture = CreateMotionBlurPSFBitmap(sigma, angle);
        // When no picture comes back, the previous picture stays shown.
        if (picture.has_value()) imgPSF.SetPicture(std::move(*picture));
        if (FLastUsedPSF == kMotionBlurItem) {
            FMotionPSFSigma = sigma;
            FMotionPSFAngle = angle;
        }
        FLastUsedPSF = kMotionBlurItem;
    } else {
        imgPSF.SetPicture(CreateParametricPSFBitmap(sigma, aspect, angle, kurtosis));
        if (FLastUsedPSF == kParametricItem) {
            FParametricPSFSigma = sigma;
            FParametricPSFAngle = angle;
        }
        FLastUsedPSF = kParametricItem;
    }
}

void TfrmGeneralDeconvolution::UpdateSizeRange() {
    const SizeRange& range =
        cmbPSFType.ItemIndex() == kMotionBlurItem ? kMotionSizeRange : kParametricSizeRange;
    edtSigma.SetMaxValue(range.value_max);
    try {
        // Lowering the maximum alone could leave a larger size in the edit, so the edit is cut to
        // the new maximum.
        if (edtSigma.FloatValue() > range.value_max) edtSigma.SetFloatValue(range.value_max);
    } catch (const std::invalid_argument&) {
        // text that is not a number is left for the user to mend
    }
    trkSigma.SetMax(range.position_max);
    trkSigma.SetFrequency(range.frequency);
}

void TfrmGeneralDeconvolution::RestorePSFControls() {
    const bool motion = cmbPSFType.ItemIndex() == kMotionBlurItem;
    const double sigma = motion ? FMotionPSFSigma : FParametricPSFSigma;
    const double angle = motion ? FMotionPSFAngle : FParametricPSFAngle;
    FDoUpdate = false;
    // Example: a size of 2.5 becomes position 250, rounded and held to the bar's range.
    FSigmaPair.SetPosition(ui::RoundToPosition(sigma * 100.0, trkSigma.Min(), trkSigma.Max()));
    FAnglePair.SetPosition(ui::RoundToPosition(angle, trkAngle.Min(), trkAngle.Max()));
    FDoUpdate = true;
}

// Only the controls placed directly on the first two pages carry meaningful Tags.
void TfrmGeneralDeconvolution::EnableTaggedControls(std::intptr_t tag, bool enabled) {
    // Only these two pages are searched, so the deringing controls are never switched by tag.
    for (const ui::TabSheet* page : {&tbsDecon, &tbsPSF}) {
        for (ui::Widget* control : page->Children()) {
            if (control->Tag() == tag) control->SetEnabled(enabled);
        }
    }
}

// Each solver shows only the settings it uses; aspect ratio and kurtosis belong to the
// parametric kernel.
void TfrmGeneralDeconvolution::UpdateControlStates() {
    // Each group is first switched off and then on only for the choices that use it, so a group
    // ends enabled exactly when the current solver or kernel needs it.
    EnableTaggedControls(kTagAspectRatio, false);
    EnableTaggedControls(kTagKurtosis, false);
    if (cmbPSFType.ItemIndex() == kParametricItem) {
        EnableTaggedControls(kTagAspectRatio, true);
        EnableTaggedControls(kTagKurtosis, true);
    }
    EnableTaggedControls(kTagIterations, true);
    EnableTaggedControls(kTagSmoothing, false);
    EnableTaggedControls(kTagStrength, false);
    switch (cmbDeconType.ItemIndex()) {
        case kVanCittertItem:
            EnableTaggedControls(kTagSmoothing, false);
            EnableTaggedControls(kTagStrength, true);
            break;
        case kLucyRichardsonItem:
            EnableTaggedControls(kTagStrength, true);
            break;
        case kTotalVariationItem:
            EnableTaggedControls(kTagSmoothing, true);
            break;
        case kWeightedDerivativeItem:
            EnableTaggedControls(kTagIterations, false);
            EnableTaggedControls(kTagSmoothing, true);
            break;
        default:
            break;
    }
    // The linear colour choice applies to every solver.
    EnableTaggedControls(kTagLinear, true);
    // The deringing controls follow their check box whatever the solver.
    UpdateDeringControls();
}

void TfrmGeneralDeconvolution::UpdateDeringControls() {
    const bool dering = chkDering.Checked();
    edtDeringAmount.SetEnabled(dering);
    trkDeringAmount.SetEnabled(dering);
    lblDeringAmount.SetEnabled(dering);
}

// Cancel and the Deringing page stay enabled; the Deringing values are read only when the
// next run starts.
void TfrmGeneralDeconvolution::EnableControls(bool enable) {
    for (std::intptr_t tag = kTagAlways; tag <= kTagIterations; ++tag)
        EnableTaggedControls(tag, enable);
    btnOK.SetEnabled(enable);
    btnPreview.SetEnabled(enable);
    cmbPSFType.SetEnabled(enable);
    cmbDeconType.SetEnabled(enable);
    chkLinearColorSpace.SetEnabled(enable);
    // Re-enabling goes through UpdateControlStates so groups the current solver or kernel does not
    // use stay disabled.
    if (enable) UpdateControlStates();
}

std::string TfrmGeneralDeconvolution::JobFailureMessage(const std::string&) const {
    // Every failure shows the same text; the text passed in is not used.
    return kRunFailedText;
}

std::array<ui::SettingControl, 13> TfrmGeneralDeconvolution::SettingControls() {
    // The array's size, 13, must equal the number of entries, and each key must name an entry of
    // kGDSettings.
    return {{{.key = "BlurKernelSize", .pair = &FSigmaPair},
             {.key = "BlurKernelKurtosis", .pair = &FKurtosisPair},
             {.key = "BlurKernelAngle", .pair = &FAnglePair},
             {.key = "BlurKernelAspectRatio", .pair = &FAspectRatioPair},
             {.key = "BlurKernelType", .list = &cmbPSFType},
             {.key = "DeconvolutionType", .list = &cmbDeconType},
             {.key = "DeconvolutionTarget", .list = &cmbTarget},
             {.key = "Iterations", .pair = &FIterationsPair},
             {.key = "Smoothing", .pair = &FSmoothingPair},
             {.key = "Strength", .pair = &FStrengthPair},
             {.key = "LinearColorSpace", .check = &chkLinearColorSpace},
             {.key = "Dering", .check = &chkDering},
             {.key = "DeringAmount", .pair = &FDeringAmountPair}}};
}

// The size controls get the range of the stored kernel type before the stored size is
// applied, so a stored motion-blur length above 10 comes back unchanged.
void TfrmGeneralDeconvolution::LoadSettings() {
    const ui::SettingEntry& kernel = Setting("BlurKernelType");
    const int stored_kernel =
        ui::SettingsSection(kSettingsSection).ReadInteger(std::string(kernel.key),
                                                          kernel.stored_default);
    // A stored index outside the item list falls back to the table default instead of selecting
    // nothing.
    const bool known = stored_kernel >= 0 && stored_kernel < std::int32_t(kernel.items.size());
    cmbPSFType.SetItemIndex(known ? stored_kernel : kernel.stored_default);
    UpdateSizeRange();
    ui::LoadSettingsTable(kSettingsSection, kGDSettings, SettingControls());
}

void TfrmGeneralDeconvolution::SaveSettings() {
    ui::SaveSettingsTable(kSettingsSection, kGDSettings, SettingControls());
}

void TfrmGeneralDeconvolution::StartProcessing(bool preview) {
    // Every value is read before anything changes: an edit whose text is not a number
    // throws here (the user sees the conversion error) and the dialog stays idle.
    GDSettings settings;
    settings.PSFSigma = static_cast<float>(edtSigma.FloatValue());
    settings.PSFAspectRatio = static_cast<float>(edtAspectRatio.FloatValue());
    settings.PSFRotation = static_cast<float>(edtAngle.FloatValue());
    settings.PSFKurtosis = static_cast<float>(edtKurtosis.FloatValue());
    // The iteration count is rounded into 1..100 from the edit's value.
    settings.Solver.Iterations = ui::RoundToPosition(edtIterations.FloatValue(), 1, 100);
    settings.Solver.Strength = static_cast<float>(edtStrength.FloatValue());
    settings.Solver.Smoothing = static_cast<float>(edtSmoothing.FloatValue());
    settings.LinearColorSpace = chkLinearColorSpace.Checked();
    settings.Dering = chkDering.Checked();
    settings.DeringAmount = static_cast<float>(edtDeringAmount.FloatValue());
    // An item index outside kDeconTypeOfItem gives GD_LR; one outside kPSFTypeOfItem gives
    // GD_PARAMETRIC.
    settings.Solver.DeconType =
        OfItem(kDeconTypeOfItem, cmbDeconType.ItemIndex(), TGDDeconvolutionType::GD_LR);
    settings.PSFType =
        OfItem(kPSFTypeOfItem, cmbPSFType.ItemIndex(), TGDPSFType::GD_PARAMETRIC);
    // Any target item other than kRGBTargetItem runs on luminance.
    settings.Processing = cmbTarget.ItemIndex() == kRGBTargetItem ? TGDProcessing::GD_RGB
                                                                 : TGDProcessing::GD_LUMINANCE;

    auto job = std::make_unique<TGeneralDeconvolutionThread>();
    job->FImage = Image();
    job->FSettings = settings;
    job->FPreview = preview;
    if (preview) {
        // Only a preview carries the section of the image shown in the preview window.
        const ui::Rect& section = FPreview->FImageSection;
        job->FImageSection = {section.Left, section.Top, section.Right, section.Bottom};
    }
    // The progress maximum comes from the iteration bar's position.
    FStatus->SetProgressMax(trkIterations.Position());
    // RGB starts at 3 so that integer division by 3 shows iteration 1 for the first three reports
    // (see IterationDone).
    FIterationCount = cmbTarget.ItemIndex() == kRGBTargetItem ? 3 : 0;
    BeginJob(std::move(job), "Starting deconvolution...");
}

// In RGB mode the worker reports each iteration once per channel, channels one after the
// other: the counter starts at 3 so each number shows for three reports. The bar never goes
// above its maximum, also at the last report of an RGB run.
void TfrmGeneralDeconvolution::IterationDone() {
    if (closing_ || !Running()) return;
    const std::int32_t n = trkIterations.Position();
    std::int32_t shown = 0;
    if (cmbTarget.ItemIndex() == kRGBTargetItem) {
        // Trace with n = 2 in RGB: the counter is 3..8 across six reports, so the text shows 1, 1,
        // 1, 2, 2, 2. After each increment the bar gets 1, 1, 2, 2, 2 and finally min(3, 2) = 2.
        shown = FIterationCount / 3;
        FStatus->SetProgressString("Doing iteration: " + std::to_string(shown) + " / " +
                                   std::to_string(n));
        ++FIterationCount;
        shown = FIterationCount / 3;
    } else {
        // In luminance mode the counter starts at 0, so the k-th report shows k.
        ++FIterationCount;
        shown = FIterationCount;
        FStatus->SetProgressString("Doing iteration: " + std::to_string(shown) + " / " +
                                   std::to_string(n));
    }
    FStatus->SetProgress(std::min(shown, n));
}

void TfrmGeneralDeconvolution::PreviewDone() {
    const std::unique_ptr<TGeneralDeconvolutionThread> job = FinishJob();
    if (job == nullptr) return;
    // The bitmap is moved out of the job, which is destroyed when this method returns.
    FPreview->FAfterBMP = std::move(job->FPreviewBitmap);
    FPreview->UpdateProcessedImage();
}

// The worker wrote the host's output buffer before posting this.
void TfrmGeneralDeconvolution::FinalRunDone() {
    if (FinishJob() == nullptr) return;
    // Settings are saved only after a completed final run, never after a preview or a stopped run.
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    // The OK result closes the dialog with the output already written.
    SetModalResult(ui::kModalResultOk);
}

}  // namespace corvex::morrow
