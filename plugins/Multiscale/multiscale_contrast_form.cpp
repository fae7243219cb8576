/*
 * A dialog for the multiscale contrast settings. A single FType holds band values for four tone
 * ranges, and the three band sliders show whichever range's button is down: switching the range
 * reloads the sliders from FType, while StoreSliderValues writes the edits back into the selected
 * range. Every programmatic slider move saves FPreviewEnabled, clears it and then restores it.
 * Handlers are installed last in the constructor. Only the global band values, the strength and
 * the edge option are saved to and loaded from the settings section.
 */
#include "plugins/Multiscale/multiscale_contrast_form.h"

#include <algorithm>
#include <array>

#include "ui/dialog_support.h"
#include "ui/settings.h"

namespace corvex::multiscale_contrast {
namespace {

// Used for both reading and writing, so the saved and loaded keys always match.
constexpr const char* kBandKeys[] = {"D1G", "D2G", "D3G"};

// Used to turn a stored band value into a slider position.
std::int32_t SliderPosition(double value) { return ui::RoundToPosition(value, 0, 100); }

}  // namespace

TfrmPSMultiscaleContrast::TfrmPSMultiscaleContrast(const host::HostImage& image)
    : TMultiscaleDialog("frmPSMultiscaleContrast", "Corvex - Multiscale Contrast", image) {
    SetStyle(ui::FormStyle::kDialog);
    SetClientSize(286, 430);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    // Bounds are set before the captions and ranges below.
    LayoutControls();

    btnGlobal.SetCaption("Global");
    btnShadows.SetCaption("Shadows");
    btnMidtones.SetCaption("Midtones");
    btnHighlights.SetCaption("Highlights");
    for (ui::SpeedButton* button : {&btnGlobal, &btnShadows, &btnMidtones, &btnHighlights}) {
        button->SetGroupIndex(1);
    }
    // Matches SelectedRange, which falls back to Global when no button is down.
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
    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

void TfrmPSMultiscaleContrast::LayoutControls() {
    grpSettings.SetBounds(8, 8, 270, 250);
    const std::array<ui::SpeedButton*, 4> buttons{&btnGlobal, &btnShadows, &btnMidtones,
                                                  &btnHighlights};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The buttons sit at x 10, 73, 136 and 199, each 61 wide with a 2-pixel gap.
        buttons[i]->SetBounds(10 + 63 * static_cast<std::int32_t>(i), 20, 61, 24);
    }
    const std::array<ui::Label*, 3> labels{&lblVerySmallDetail, &lblMediumDetail,
                                           &lblVeryLargeDetail};
    const std::array<ui::TrackBar*, 3> tracks{&trkD1G, &trkD2G, &trkD3G};
    const std::array<ui::TNumEdit*, 3> edits{&edtD1G, &edtD2G, &edtD3G};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The rows are 56 apart: i = 2 gives top 164, the track at 180 and the edit at 184, which
        // ends above btnReset at 216.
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
        // Changing the range only reloads the sliders; the previous range's values are not stored
        // here.
        button->OnClick = [this](ui::Widget&) { LoadRangeToSliders(); };
    }
    btnReset.OnClick = [this](ui::Widget&) { ResetAdjustments(); };
    btnOK.OnClick = [this](ui::Widget&) { PreCalculate(false); };
    btnCancel.OnClick = [this](ui::Widget&) { SetModalResult(ui::kModalResultCancel); };
}

void TfrmPSMultiscaleContrast::EnableAdjustments(bool enable) {
    // Cancel is not touched here, so it stays usable while adjustments are disabled.
    btnOK.SetEnabled(enable);
    ui::EnableControlsIn(grpSettings, enable);
    ui::EnableControlsIn(grpOptions, enable);
}

TProcessingRange TfrmPSMultiscaleContrast::SelectedRange() const {
    // Checked in this order; if none is down, the result is Global.
    if (btnShadows.Down()) return TProcessingRange::PR_SHADOWS;
    if (btnMidtones.Down()) return TProcessingRange::PR_MIDTONES;
    if (btnHighlights.Down()) return TProcessingRange::PR_HIGHLIGHTS;
    return TProcessingRange::PR_GLOBAL;
}

void TfrmPSMultiscaleContrast::StoreSliderValues() {
    FType.Adjust = SelectedRange();
    // The edits' values are passed rather than the track positions, so fractions typed into an
    // edit are kept.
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
    // Adjust follows the range that was just loaded.
    FType.Adjust = SelectedRange();
    const bool enabled = FPreviewEnabled;
    FPreviewEnabled = false;
    pairD1G.SetPosition(SliderPosition(values[0]));
    pairD2G.SetPosition(SliderPosition(values[1]));
    pairD3G.SetPosition(SliderPosition(values[2]));
    // Restores the previous state rather than forcing true, so a load during LoadSettings keeps
    // previews off.
    FPreviewEnabled = enabled;
}

TMultiscaleContrastSettings TfrmPSMultiscaleContrast::SettingsForRun() {
    // Storing first makes the run use the current edit values; AdjustmentSettings on its own does
    // not store them.
    StoreSliderValues();
    return AdjustmentSettings();
}

TMultiscaleContrastSettings TfrmPSMultiscaleContrast::AdjustmentSettings() const {
    TMultiscaleContrastSettings settings;
    settings.Type = FType;
    settings.Strength = static_cast<float>(edtStrength.FloatValue());
    settings.ProtectEdges = chkProtectEdges.Checked();
    return settings;
}

// The nine range values back to 0 (the global ones stay until a slider change in global
// mode), the sliders to 0 and the strength to 50; each moved track bar starts a preview,
// which stores the zeros into the selected range.
void TfrmPSMultiscaleContrast::ResetAdjustments() {
    // Only the nine range values are cleared here; D1G to D3G are left as they are.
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
    // Previews stay off for the whole load and are switched on at the end, even after an
    // exception; values read before a failing read are kept.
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
    // Only the global band values are saved, taken from FType, so they reflect the last store
    // rather than the edits.
    section.WriteFloat(kBandKeys[0], FType.D1G);
    section.WriteFloat(kBandKeys[1], FType.D2G);
    section.WriteFloat(kBandKeys[2], FType.D3G);
    // The strength is saved from the track's integer position, not from the edit.
    section.WriteInteger("Strength", trkStrength.Position());
    section.WriteBool("ProtectEdges", chkProtectEdges.Checked());
}

}  // namespace corvex::multiscale_contrast
