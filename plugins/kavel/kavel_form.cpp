/*
 * Builds the Wavelet Sharpen dialog: fixed layout, slider and edit ranges, defaults, then handlers
 * that send slider and check box changes into the base dialog's preview flow. LoadSettings and
 * SaveSettings keep the five slider positions and the check box in the settings section, keyed by
 * index in Layers() order. Batch changes to the sliders clear FPreviewEnabled around the changes
 * and restore it after, so they raise one preview instead of five.
 */
#include "plugins/kavel/kavel_form.h"

#include <algorithm>

#include "ui/dialog_support.h"
#include "ui/settings.h"

namespace corvex::kavel {
namespace {

// Index i belongs to Layers()[i]: Layer1 is very small detail, Layer5 very large.
constexpr const char* kLayerKeys[kLayerCount] = {"Layer1", "Layer2", "Layer3", "Layer4", "Layer5"};

}  // namespace

TfrmPSKavel::TfrmPSKavel(const host::HostImage& image)
    : TMultiscaleDialog("frmPSKavel", "Corvex - Wavelet Sharpen", image) {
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
    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

void TfrmPSKavel::LayoutControls() {
    grpSettings.SetBounds(8, 8, 265, 355);
    const std::array<ui::Label*, kLayerCount> labels{&lblVerySmallDetail, &lblSmallDetail,
                                                     &lblMediumDetail, &lblLargeDetail,
                                                     &lblVeryLargeDetail};
    const auto layers = Layers();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Rows are 56 pixels apart from top 20: the fifth starts at 244; track 16 and edit 20
        // pixels below the label.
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
    for (ui::TTrackEditPair* pair : Layers()) pair->OnBarValueShown = [this] { SettingChanged(); };
    chkSuppressHalos.OnClick = [this](ui::Widget&) { StartPreview(); };
    btnReset.OnClick = [this](ui::Widget&) { ResetAdjustments(); };
    // OK does not close the dialog here; it starts PreCalculate(false).
    btnOK.OnClick = [this](ui::Widget&) { PreCalculate(false); };
    btnCancel.OnClick = [this](ui::Widget&) { SetModalResult(ui::kModalResultCancel); };
}

void TfrmPSKavel::EnableAdjustments(bool enable) {
    btnOK.SetEnabled(enable);
    ui::EnableControlsIn(grpSettings, enable);
}

KavelSettings TfrmPSKavel::AdjustmentSettings() const {
    // Read from the edits rather than the tracks, so a fractional value typed into an edit reaches
    // the engine.
    const std::array<double, kLayerCount> details{
        edtVerySmallDetail.FloatValue(), edtSmallDetail.FloatValue(), edtMediumDetail.FloatValue(),
        edtLargeDetail.FloatValue(), edtVeryLargeDetail.FloatValue()};
    return SettingsFromAdjustments(details, chkSuppressHalos.Checked());
}

// All five sliders to 0; "Suppress halos" stays as it is. One preview for all five, also
// when no position moved but an edit held a fraction.
void TfrmPSKavel::ResetAdjustments() {
    const bool enabled = FPreviewEnabled;
    // Off while the five positions change, so the single SettingChanged below gives the one
    // preview.
    FPreviewEnabled = false;
    for (ui::TTrackEditPair* pair : Layers()) pair->SetPosition(0);
    FPreviewEnabled = enabled;
    SettingChanged();
}

void TfrmPSKavel::LoadSettings() {
    const bool enabled = FPreviewEnabled;
    FPreviewEnabled = false;
    try {
        const ui::SettingsSection section(kSettingsSection);
        const auto layers = Layers();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // Stored values outside 0 to 100 are clamped; a missing key reads as 0.
            layers[i]->SetPosition(std::clamp(section.ReadInteger(kLayerKeys[i], 0), 0, 100));
        }
        chkSuppressHalos.SetChecked(section.ReadBool("SuppressHalos", false));
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    // Restored after the try block, so a failed read still leaves previews enabled as before;
    // sliders read before the failure keep their loaded positions.
    FPreviewEnabled = enabled;
}

void TfrmPSKavel::SaveSettings() {
    ui::SettingsSection section(kSettingsSection);
    const auto layers = Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Stores each pair's Position(), the value read back by LoadSettings.
        section.WriteInteger(kLayerKeys[i], layers[i]->Position());
    }
    section.WriteBool("SuppressHalos", chkSuppressHalos.Checked());
}

}  // namespace corvex::kavel
