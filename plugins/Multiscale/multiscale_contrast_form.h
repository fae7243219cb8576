// TfrmPSMultiscaleContrast: the settings dialog of the Multiscale Contrast filter, on the
// flow it shares with the Wavelet Sharpen dialog (TMultiscaleDialog: one worker,
// TPSMultiscaleThread, for the dialog's life; pre-calculation, stored settings, live
// preview, OK).
//
// Every slider, committed edit or "Protect edges" change recombines the preview. The
// stored settings are section "MultiscaleContrast".
//
// The three detail sliders edit one range at a time (FType, the band-settings model):
// "Global" writes all four ranges alike, "Shadows", "Midtones" and "Highlights" only
// their own. Only the global values are stored.
#pragma once

#include <cstdint>

#include "host/host_image.h"
#include "plugins/Multiscale/multiscale_thread.h"
#include "plugins/Multiscale/processing_type.h"
#include "plugins/tessel/multiscale_dialog.h"
#include "ui/num_edit.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::multiscale_contrast {

// Section of the settings file; keys "D1G" .. "D3G" (floating point), "Strength",
// "ProtectEdges".
inline constexpr char kSettingsSection[] = "MultiscaleContrast";
inline constexpr std::int32_t kDefaultStrength = 50;

class TfrmPSMultiscaleContrast
    : public tessel::TMultiscaleDialog<TPSMultiscaleThread, MultiscaleContrastWork> {
  public:
    explicit TfrmPSMultiscaleContrast(const host::HostImage& image);  // FormCreate

    // Enabled state of OK and of every control inside grpSettings and grpOptions (Cancel
    // stays enabled).
    void EnableAdjustments(bool enable) override;

    // The band-settings model: the three edit values into the range whose button is
    // down, and the selected range's values onto the sliders (rounded, no preview).
    void StoreSliderValues();
    void LoadRangeToSliders();
    // The settings the next preview or final run uses.
    TMultiscaleContrastSettings AdjustmentSettings() const;

    ui::GroupBox grpSettings{this, "grpSettings", "Adjustments"};
    ui::SpeedButton btnGlobal{&grpSettings, "btnGlobal"};
    ui::SpeedButton btnShadows{&grpSettings, "btnShadows"};
    ui::SpeedButton btnMidtones{&grpSettings, "btnMidtones"};
    ui::SpeedButton btnHighlights{&grpSettings, "btnHighlights"};
    ui::Label lblVerySmallDetail{&grpSettings, "lblVerySmallDetail", "Small Detail"};
    ui::TrackBar trkD1G{&grpSettings, "trkD1G"};
    ui::TNumEdit edtD1G{&grpSettings, "edtD1G"};
    ui::Label lblMediumDetail{&grpSettings, "lblMediumDetail", "Medium Detail"};
    ui::TrackBar trkD2G{&grpSettings, "trkD2G"};
    ui::TNumEdit edtD2G{&grpSettings, "edtD2G"};
    ui::Label lblVeryLargeDetail{&grpSettings, "lblVeryLargeDetail", "Large Detail"};
    ui::TrackBar trkD3G{&grpSettings, "trkD3G"};
    ui::TNumEdit edtD3G{&grpSettings, "edtD3G"};
    ui::Button btnReset{&grpSettings, "btnReset", "Reset All Adjustments"};
    ui::GroupBox grpOptions{this, "grpOptions", "Settings"};
    ui::Label Label1{&grpOptions, "Label1", "Strength"};
    ui::TrackBar trkStrength{&grpOptions, "trkStrength"};
    ui::TNumEdit edtStrength{&grpOptions, "edtStrength"};
    ui::CheckBox chkProtectEdges{&grpOptions, "chkProtectEdges", "Protect edges"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    ui::TTrackEditPair pairD1G{trkD1G, edtD1G, ui::LinearScaling()};
    ui::TTrackEditPair pairD2G{trkD2G, edtD2G, ui::LinearScaling()};
    ui::TTrackEditPair pairD3G{trkD3G, edtD3G, ui::LinearScaling()};
    ui::TTrackEditPair pairStrength{trkStrength, edtStrength, ui::LinearScaling()};

    TProcessingType FType;

  protected:
    // The edit values stored into the selected range first.
    TMultiscaleContrastSettings SettingsForRun() override;
    void LoadSettings() override;
    void SaveSettings() override;

  private:
    void LayoutControls();
    void InstallHandlers();
    TProcessingRange SelectedRange() const;
    void ResetAdjustments();
};

}  // namespace corvex::multiscale_contrast
