// TfrmPSKavel: the settings dialog of the Wavelet Sharpen filter, on the flow it shares
// with the Multiscale Contrast dialog (TMultiscaleDialog: one worker, TPSKavelThread, for
// the dialog's life; pre-calculation, stored settings, live preview, OK).
//
// Every slider, committed edit or "Suppress halos" change recombines the preview. The
// stored settings are section "Kavel"; Reset sets the five sliders to 0 and leaves
// "Suppress halos" as it is.
#pragma once

#include <array>

#include "host/host_image.h"
#include "plugins/kavel/kavel_engine.h"
#include "plugins/kavel/kavel_thread.h"
#include "plugins/tessel/multiscale_dialog.h"
#include "ui/num_edit.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::kavel {

// Section of the settings file; keys "Layer1" .. "Layer5" (integer), "SuppressHalos".
inline constexpr char kSettingsSection[] = "Kavel";

class TfrmPSKavel : public tessel::TMultiscaleDialog<TPSKavelThread, KavelWork> {
  public:
    explicit TfrmPSKavel(const host::HostImage& image);  // FormCreate

    // Enabled state of OK and of every control inside grpSettings (Cancel stays enabled).
    void EnableAdjustments(bool enable) override;
    // The settings the next preview or final run uses: the five edits and the check box.
    KavelSettings AdjustmentSettings() const;

    ui::GroupBox grpSettings{this, "grpSettings", "Settings"};
    ui::Label lblVerySmallDetail{&grpSettings, "lblVerySmallDetail", "Very Small Detail"};
    ui::TrackBar trkVerySmallDetail{&grpSettings, "trkVerySmallDetail"};
    ui::TNumEdit edtVerySmallDetail{&grpSettings, "edtVerySmallDetail"};
    ui::Label lblSmallDetail{&grpSettings, "lblSmallDetail", "Small Detail"};
    ui::TrackBar trkSmallDetail{&grpSettings, "trkSmallDetail"};
    ui::TNumEdit edtSmallDetail{&grpSettings, "edtSmallDetail"};
    ui::Label lblMediumDetail{&grpSettings, "lblMediumDetail", "Medium Detail"};
    ui::TrackBar trkMediumDetail{&grpSettings, "trkMediumDetail"};
    ui::TNumEdit edtMediumDetail{&grpSettings, "edtMediumDetail"};
    ui::Label lblLargeDetail{&grpSettings, "lblLargeDetail", "Large Detail"};
    ui::TrackBar trkLargeDetail{&grpSettings, "trkLargeDetail"};
    ui::TNumEdit edtLargeDetail{&grpSettings, "edtLargeDetail"};
    ui::Label lblVeryLargeDetail{&grpSettings, "lblVeryLargeDetail", "Very Large Detail"};
    ui::TrackBar trkVeryLargeDetail{&grpSettings, "trkVeryLargeDetail"};
    ui::TNumEdit edtVeryLargeDetail{&grpSettings, "edtVeryLargeDetail"};
    ui::CheckBox chkSuppressHalos{&grpSettings, "chkSuppressHalos", "Suppress halos"};
    ui::Button btnReset{&grpSettings, "btnReset", "Reset All"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    // Very small (layer 1) to very large (layer 5).
    ui::TTrackEditPair pairVerySmallDetail{trkVerySmallDetail, edtVerySmallDetail,
                                           ui::LinearScaling()};
    ui::TTrackEditPair pairSmallDetail{trkSmallDetail, edtSmallDetail, ui::LinearScaling()};
    ui::TTrackEditPair pairMediumDetail{trkMediumDetail, edtMediumDetail, ui::LinearScaling()};
    ui::TTrackEditPair pairLargeDetail{trkLargeDetail, edtLargeDetail, ui::LinearScaling()};
    ui::TTrackEditPair pairVeryLargeDetail{trkVeryLargeDetail, edtVeryLargeDetail,
                                           ui::LinearScaling()};
    std::array<ui::TTrackEditPair*, kLayerCount> Layers() {
        return {&pairVerySmallDetail, &pairSmallDetail, &pairMediumDetail, &pairLargeDetail,
                &pairVeryLargeDetail};
    }

  protected:
    KavelSettings SettingsForRun() override { return AdjustmentSettings(); }
    void LoadSettings() override;
    void SaveSettings() override;

  private:
    void LayoutControls();
    void InstallHandlers();
    void ResetAdjustments();
};

}  // namespace corvex::kavel
